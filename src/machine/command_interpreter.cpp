// The command interpreter of the machine (DosRunCommand). It knows one
// command, the one the installer runs to format a destination floppy:
//
//     [dir]FORMAT X:
//
// where dir (empty, "X:", or a path ending in '\') holds a file FORMAT.* on
// the virtual drives (an empty dir: the current directory, then the PATH)
// and X: is a removable drive. It puts a new blank disk into the drive: a
// new empty host directory beside the drive's first disk, named after it
// with "-format-N", added to the drive's disks and inserted. It never
// deletes or changes a host file and never runs a host program; any other
// line is a bad command.
//
// Exit codes: 0 formatted; 1 a bad command or file name; 4 FORMAT could not
// format (not a removable drive, write-protected, no room for the new disk).
#include <cstring>
#include <string>

#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/dos_names.h"
#include "machine/dos_process.h"
#include "machine/drive_table.h"
#include "machine/host_fs.h"
#include "machine/image_drive.h"
#include "machine/journal.h"
#include "machine/rollback_internal.h"

namespace dos {

using namespace machine::internal;

namespace {

constexpr unsigned kCommandLineMax = 126;  // "/c " and the line fit DOS's 127-byte tail
constexpr int kExitFormatted = 0;
constexpr int kExitBadCommand = 1;
constexpr int kExitFormatFailed = 4;
constexpr int kMaxFormattedDisks = 999;

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

bool EqualsNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char c = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

bool HoldsFormat(const std::string& dir) {
    FindData area{};
    return DosFindFirst((dir + "FORMAT.*").c_str(), 0, &area) == 0;
}

// Where an unqualified FORMAT is found: the current directory, then PATH.
bool FormatReachable() {
    if (HoldsFormat("")) {
        return true;
    }
    const char* path = DosGetEnv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        size_t semi = list.find(';', start);
        std::string dir =
            list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        start = semi == std::string::npos ? list.size() + 1 : semi + 1;
        if (dir.empty()) {
            continue;
        }
        if (dir.back() != '\\' && dir.back() != ':') {
            dir += '\\';
        }
        if (HoldsFormat(dir)) {
            return true;
        }
    }
    return false;
}

int Format(int drive) {
    Drive* record = DriveAt(drive);
    if (record == nullptr) {
        return kExitFormatFailed;
    }
    Drive* device = DriveAt(DeviceOf(drive));
    if (device->kind != machine::DriveKind::kRemovable || device->disks.empty()) {
        return kExitFormatFailed;
    }
    if (device->readOnly) {
        CheckWritable(drive);  // the write-protected disk raises its critical error
        return kExitFormatFailed;
    }
    if (device->disks.front().volume != nullptr) {
        // A drive of disk images gets a new blank image of its first one's
        // geometry, beside it.
        std::string made = MakeBlankImage(device->disks.front());
        int number = made.empty() ? -1 : AddDisk(drive, made);
        if (number < 0) {
            return kExitFormatFailed;
        }
        std::string letter(1, static_cast<char>('A' + drive));
        JournalMarkImage(JournalRecord(machine::Change::kFormatted, letter + ":\\", made,
                                       "new disk " + std::to_string(number)));
        return kExitFormatted;
    }
    std::string first = device->disks.front().host;
    while (first.size() > 1 && first.back() == '/') {
        first.pop_back();
    }
    std::string parent = machine::host::ParentOf(first);
    std::string base = machine::host::BaseName(first);
    for (int n = 1; n <= kMaxFormattedDisks; ++n) {
        std::string candidate = parent + "/" + base + "-format-" + std::to_string(n);
        if (machine::host::Stat(candidate).exists || machine::host::Stat(candidate).isSymlink) {
            continue;
        }
        if (RollbackBeforeMakeDir(candidate) != 0 || machine::host::MakeDirectory(candidate) != 0) {
            return kExitFormatFailed;
        }
        RollbackAfterChange(candidate);
        int number = AddDisk(drive, candidate);
        if (number < 0) {
            return kExitFormatFailed;
        }
        std::string letter(1, static_cast<char>('A' + drive));
        JournalRecord(machine::Change::kFormatted, letter + ":\\", candidate,
                      "new disk " + std::to_string(number));
        return kExitFormatted;
    }
    return kExitFormatFailed;
}

}  // namespace

int DosRunCommand(const char* program, const char* commandLine) {
    if (program == nullptr || commandLine == nullptr) {
        return Fail(kErrFileNotFound);
    }
    unsigned attribute = 0;
    if (DosGetAttributes(program, &attribute) != 0 || (attribute & kAttrDirectory) != 0) {
        return Fail(kErrFileNotFound);  // no interpreter at that path on the virtual drives
    }
    if (strnlen(commandLine, kCommandLineMax + 1) > kCommandLineMax) {
        return kExitBadCommand;
    }
    // The line in words.
    std::string words[3];
    int count = 0;
    for (const char* p = commandLine; *p;) {
        while (Blank(*p)) {
            ++p;
        }
        if (!*p) {
            break;
        }
        if (count == 3) {
            return kExitBadCommand;
        }
        const char* end = p;
        while (*end && !Blank(*end)) {
            ++end;
        }
        words[count++].assign(p, end);
        p = end;
    }
    if (count != 2) {
        return kExitBadCommand;
    }
    const std::string& command = words[0];
    const std::string& target = words[1];
    if (command.size() < 6 || !EqualsNoCase(command.substr(command.size() - 6), "FORMAT")) {
        return kExitBadCommand;
    }
    std::string dir = command.substr(0, command.size() - 6);
    bool dirShape = dir.empty() || dir.back() == '\\' || (dir.size() == 2 && dir[1] == ':');
    if (!dirShape) {
        return kExitBadCommand;
    }
    if (dir.empty() ? !FormatReachable() : !HoldsFormat(dir)) {
        return kExitBadCommand;
    }
    char letter = target.size() == 2 && target[1] == ':' ? UpperNameChar(target[0]) : '\0';
    if (letter < 'A' || letter > 'Z') {
        return kExitFormatFailed;  // FORMAT itself refuses a bad drive
    }
    return Format(letter - 'A');
}

}  // namespace dos
