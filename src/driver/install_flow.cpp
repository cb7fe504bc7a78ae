// The installation dialogue and the state it owns.
#include "driver/install_flow.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "console/keyboard.h"
#include "copy/copy_engine.h"
#include "copy/dest_dirs.h"
#include "copy/drives.h"
#include "copy/file_list.h"
#include "copy/file_replace.h"
#include "copy/path_utils.h"
#include "driver/finish_setup.h"
#include "driver/hand_over.h"
#include "driver/help_patch.h"
#include "driver/integrity_check.h"
#include "inf/lists.h"
#include "machine/dos_drives.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_stdio.h"
#include "ui/entry_field.h"
#include "ui/screen.h"
#include "ui/screen_display.h"

namespace {

// The path getters return pointers into this object, not copies, so a pointer taken earlier shows
// whatever a later setter, search or reset puts there.
InstallFlowState flow = kInstallFlowInitial;

// The flow's screens, by index in FixedScreenNames.
constexpr int kScreenVirus = 27;
constexpr int kScreenWelcome = 28;
constexpr int kScreenDirectory = 30;
constexpr int kScreenFindLumen = 33;
constexpr int kScreenLumenHell = 36;
constexpr int kScreenLumenBogus = 38;
constexpr int kScreenLumenConfirm = 39;
constexpr int kScreenInLumen = 43;
constexpr int kScreenNetWhere = 45;
constexpr int kScreenNetLess = 47;

constexpr int16_t kPathQuestionLength = 47;
constexpr long kVersionOffset = 515;
// 3,145,728 bytes; a drive with exactly that much free passes.
constexpr uint64_t kSpaceNeeded = 3ull * 1048576;
constexpr int kFindNameSize = 13;  // "NAME.EXT" and the terminator

// Copies a path between the flow's buffers: every source is a buffer of
// kPathBufferSize bytes (or a path the machine found, which fits one), so
// only SetLumenDir's and SetLumenCoreDir's callers could pass a longer one,
// which leaves the buffer empty instead of cut.
void PathCopy(char* destination, const char* source) {
    (void)BoundedStrCopy(destination, source, kPathBufferSize);
}

Screen* ScreenAt(int index) {
    if (Screens == nullptr || index < 0 || index >= ScreenCount)
        return nullptr;
    return Screens[index];
}

// A path question in the shown screen's input box: at most 47 characters,
// typing replaces the proposal; the confirmed text ends in a backslash.
void AskPath(Screen* screen, char* buffer) {
    int16_t column = screen == nullptr ? 0 : screen->inputColumn;
    int16_t row = screen == nullptr ? 0 : screen->inputRow;
    int16_t width = screen == nullptr ? 0 : screen->inputWidth;
    EditPathField(buffer, buffer, kPathBufferSize, kPathQuestionLength, 1, column, row, width);
}

// directory + name exists (as a file or a directory).
bool ExistsIn(const char* directory, const char* name) {
    char path[kPathBufferSize];
    return JoinPathInto(path, directory, name) && PathExists(path);
}

// LUM.INI is missing, but a run stopped in the middle of its edit may have
// left it under its holding name: it is put back, and the question goes on.
bool PutBackHeldLumIni() {
    char path[kPathBufferSize];
    return JoinPathInto(path, flow.lumenDir, FixedValue(kValueLumIni)) &&
           PutBackHeldFile(path) != 0 && PathExists(path);
}

// One level of the tree search: dir (a 144-byte buffer ending in '\') is
// extended and put back; each level lists its sub-directories with a find
// state of its own, so that descending never abandons the parent's listing.
bool SearchLevel(char* dir, const char* pattern) {
    const size_t length = std::strlen(dir);
    if (length + std::strlen(pattern) >= kPathBufferSize)
        return false;
    std::strcpy(dir + length, pattern);
    dos::FindData probe;
    const bool here = dos::DosFindFirst(dir, 0, &probe) == 0;
    dir[length] = '\0';
    if (here) {
        PathCopy(flow.foundDir, dir);
        return true;
    }
    if (length + 3 >= kPathBufferSize)
        return false;
    std::strcpy(dir + length, "*.*");
    dos::FindData level;
    int result = dos::DosFindFirst(dir, dos::kAttrDirectory, &level);
    dir[length] = '\0';
    for (; result == 0; result = dos::DosFindNext(&level)) {
        if ((level.attribute & dos::kAttrDirectory) == 0 || level.name[0] == '.')
            continue;
        const size_t name = std::strlen(level.name);
        if (length + name + 1 >= kPathBufferSize)
            continue;  // too deep for a DOS path
        std::memcpy(dir + length, level.name, name);
        dir[length + name] = '\\';
        dir[length + name + 1] = '\0';
        const bool found = SearchLevel(dir, pattern);
        dir[length] = '\0';
        if (found)
            return true;
    }
    return false;
}

// Step 4: the PATH first, then the fixed drives in order until version 3.
// Returns the question screen.
int FindLumen() {
    const char* found = ReadLumenVersion(flow.foundDir);
    char foundCopy[kPathBufferSize];
    PathCopy(foundCopy, found);
    for (int i = 0; flow.major != 3 && i < FixedDrives.count && FixedDrives.letters[i] != '\0';
         i++) {
        const char root[4] = {FixedDrives.letters[i], ':', '\\', '\0'};
        if (SearchTreeForFile(root, FixedValue(kValueLumverExe))) {
            found = ReadLumenVersion(flow.foundDir);
            PathCopy(foundCopy, found);
        }
    }
    if (flow.major != 3)
        return kScreenLumenHell;
    PathCopy(flow.lumenDir, foundCopy);
    StripBackslash(flow.lumenDir);
    return kScreenLumenConfirm;
}

// Steps 5 and 6: the question until Lumen's files and its program files are
// all there.
void AskLumenDirectories(int question) {
    while (true) {
        Screen* screen = ScreenAt(question);
        ShowScreen(screen);
        AskPath(screen, flow.lumenDir);
        int missing = -1;
        for (int i = kValueLumCom; i <= kValueCoresysIni && missing < 0; i++) {
            if (!ExistsIn(flow.lumenDir, FixedValue(i)) &&
                !(i == kValueLumIni && PutBackHeldLumIni()))
                missing = i;
        }
        if (missing >= 0) {
            SetFixedVariable(kValueMissingFile, FixedValue(missing));
            question = kScreenLumenBogus;
            StripBackslash(flow.lumenDir);
            continue;
        }
        if (!ExistsIn(flow.lumenDir, FixedValue(kValueCoresys))) {
            flow.coreDirAsked = true;
            AskLumenCoreDir(true);
        } else {
            PathCopy(flow.lumenCoreDir, flow.lumenDir);
        }
        bool complete = false;
        while (!complete) {
            missing = -1;
            for (int i = kValueLumhelpExe; i <= kValueRuneditExe && missing < 0; i++) {
                if (!ExistsIn(flow.lumenCoreDir, FixedValue(i)))
                    missing = i;
            }
            if (missing < 0) {
                complete = true;
                continue;
            }
            SetFixedVariable(kValueMissingFile, FixedValue(missing));
            if (!flow.coreDirAsked)
                break;
            AskLumenCoreDir(false);
        }
        if (complete)
            return;
        question = kScreenLumenBogus;
        StripBackslash(flow.lumenDir);
    }
}

bool DriveKnown(char letter) {
    // The test for zero is needed because strchr also finds the terminator, which would make an
    // empty entry a known drive. Letters are compared with their case.
    return letter != '\0' && (std::strchr(FixedDrives.letters, letter) != nullptr ||
                              std::strchr(RemovableDrives.letters, letter) != nullptr);
}

// Step 9: the destination, until its drive letter is a drive the scan found.
void AskDestination() {
    char entry[kPathBufferSize];
    PathCopy(entry, DestPath);
    while (true) {
        Screen* screen = ScreenAt(kScreenDirectory);
        ShowScreen(screen);
        AskPath(screen, entry);
        SetDestPath(entry);
        if (DriveKnown(entry[0]))
            return;
        StripBackslash(entry);
        SetDestPath(entry);
        RejectKey();
    }
}

// Step 11. The product computes in 64 bits: a drive with more than 4 GiB
// free counts as enough instead of wrapping to a small figure. A drive that
// does not answer has no space to offer.
bool EnoughSpace() {
    dos::DiskFreeSpace space{};
    // DOS numbers drives from 1 for A, so C gives 3; the letter has to be upper case.
    if (dos::DosGetDiskFree(DestPath[0] - 'A' + 1, &space) != 0)
        return false;
    // Widening the first factor makes the whole product 64 bits wide. In 32 bits, 4,295,884,800
    // free bytes would wrap to 917,504 and be refused.
    const uint64_t bytes = static_cast<uint64_t>(space.availableClusters) *
                           space.sectorsPerCluster * space.bytesPerSector;
    return bytes >= kSpaceNeeded;
}

}  // namespace

const char* LumenDir() {
    return flow.lumenDir;
}
const char* LumenCoreDir() {
    return flow.lumenCoreDir;
}
const char* FoundDir() {
    return flow.foundDir;
}
const char* FixedValue(int index) {
    if (index < 0 || index >= kFixedVariableCount || flow.fixedValues[index] == nullptr)
        return "";
    return flow.fixedValues[index];
}
int16_t LumenMajor() {
    return flow.major;
}
int16_t LumenMinor() {
    return flow.minor;
}
void SetLumenDir(const char* path) {
    PathCopy(flow.lumenDir, path);
}
void SetLumenCoreDir(const char* path) {
    PathCopy(flow.lumenCoreDir, path);
}

// Stores the pointers GetVariable returns, not copies of the texts. Has to run before the
// searches, which get their file names through FixedValue.
void TakeFixedValues() {
    for (int i = kValueLumverExe; i <= kValueLlumhelpExe; i++) {
        const char* value = GetVariable(FixedVariableNames[i]);
        flow.fixedValues[i] = value == nullptr ? "" : value;
    }
}

void ResetInstallFlow() {
    flow = kInstallFlowInitial;
}

bool PathExists(const char* path) {
    unsigned attribute = 0;
    return path != nullptr && path[0] != '\0' && dos::DosGetAttributes(path, &attribute) == 0;
}

const char* ReadLumenVersion(const char* directory) {
    flow.major = -1;
    flow.minor = -1;
    const char* dir = directory;
    if (dir == nullptr || dir[0] == '\0')
        dir = FindOnPath(FixedValue(kValueLumverExe));
    if (dir == nullptr)
        return nullptr;
    char path[kPathBufferSize];
    dos::DosFile* file =
        JoinPathInto(path, dir, FixedValue(kValueLumverExe)) ? dos::FileOpen(path, "rb") : nullptr;
    if (file == nullptr)
        return nullptr;
    uint8_t bytes[2] = {0, 0};
    const bool read = dos::FileSeek(file, kVersionOffset, dos::kSeekSet) == 0 &&
                      dos::FileRead(bytes, 1, 2, file) == 2;
    // Only read: closing it cannot lose anything.
    (void)dos::FileClose(file);
    const int16_t major = static_cast<int8_t>(bytes[0]);
    const int16_t minor = static_cast<int8_t>(bytes[1]);
    if (!read || major < 3 || major > 9 || minor < 0 || minor > 99)
        return nullptr;
    flow.major = major;
    flow.minor = minor;
    return dir;
}

// The directory must end in a backslash, and the name may have at most 12 characters. On success
// foundDir holds the directory of the first match; otherwise it is left as it was.
bool SearchTreeForFile(const char* directory, const char* name) {
    char pattern[kFindNameSize + 2];
    const size_t nameLength = name == nullptr ? 0 : std::strlen(name);
    if (nameLength == 0 || nameLength >= kFindNameSize)
        return false;
    std::memcpy(pattern, name, nameLength + 1);
    // In DOS a pattern without an extension matches only names without one, so "LUM*" is widened
    // to "LUM*.*".
    if (nameLength <= 6 && std::strchr(pattern, '.') == nullptr && pattern[nameLength - 1] == '*')
        std::strcpy(pattern + nameLength, ".*");
    char dir[kPathBufferSize];
    if (directory == nullptr || std::strlen(directory) >= kPathBufferSize)
        return false;
    std::strcpy(dir, directory);
    return SearchLevel(dir, pattern);
}

void AskLumenCoreDir(bool first) {
    Screen* screen = ScreenAt(first ? kScreenNetWhere : kScreenNetLess);
    ShowScreen(screen);
    const char* onPath = FindOnPath(FixedValue(kValueLumhelpExe));
    if (onPath != nullptr) {
        PathCopy(flow.lumenCoreDir, onPath);
        StripBackslash(flow.lumenCoreDir);
    } else {
        PathCopy(flow.lumenCoreDir, flow.lumenDir);
    }
    AskPath(screen, flow.lumenCoreDir);
}

void RunInstallFlow() {
    // A failed check only shows a warning; the installation goes on after Enter.
    if (ProgramImageIntact() == 0) {
        ShowScreen(ScreenAt(kScreenVirus));
        WaitForEnter();
    }
    ShowScreen(ScreenAt(kScreenWelcome));
    WaitForEnter();
    ShowScreen(ScreenAt(kScreenInLumen));
    WaitForEnter();
    ShowScreen(ScreenAt(kScreenFindLumen));
    TakeFixedValues();
    flow.foundDir[0] = '\0';
    flow.lumenCoreDir[0] = '\0';
    flow.lumenDir[0] = '\0';

    AskLumenDirectories(FindLumen());

    // Has to come before AskDestination, which accepts only drive letters found in the scanned
    // lists.
    ScanDrives(false);
    SetDestPath(GetVariable("DEFAULTDEST"));
    AskDestination();
    PrepareDestination(DestPath);
    if (!EnoughSpace()) {
        SetFinalScreen(kFinalOutOfSpace);
        // Does not return, so nothing below is copied when space is short.
        FinishSetup();
    }

    InfListRow** rows = FlattenList(Lists != nullptr && ListCount > 1 ? Lists[1] : nullptr);
    CopyFileList(rows);
    // The row array from FlattenList belongs to this function and is released once the copying is
    // done.
    dos::NearFree(rows);

    // The help program is copied under a second name, the one CheckHelpProgram opens in the
    // destination, so this copy must precede that check.
    CopyOneFile(flow.lumenCoreDir, FixedValue(kValueLumhelpExe), DestPath,
                FixedValue(kValueLlumhelpExe), 0);
    CopyOneFile(flow.lumenCoreDir, FixedValue(kValueLumhelpHlp), DestPath,
                FixedValue(kValueLumhelpHlp), 0);

    // The order matters: the check sets the help texts that WriteHandOverFiles writes into
    // SETUP.SUB, and a failed check skips the writing.
    if (CheckHelpProgram() == 0 || WriteHandOverFiles() == 0) {
        SetFinalScreen(kFinalIncomplete);
        return;
    }
    SetFinalScreen(kFinalLumen);
}

// The path must lie in a buffer of kPathBufferSize bytes. An empty path becomes a lone backslash,
// and a full buffer is left unchanged.
void AddBackslash(char* path) {
    size_t length = std::strlen(path);
    if ((length == 0 || path[length - 1] != '\\') && length + 1 < kPathBufferSize) {
        path[length] = '\\';
        path[length + 1] = '\0';
    }
}

void StripBackslash(char* path) {
    size_t length = std::strlen(path);
    // A text of three characters is left alone to protect a root: "C:\" without its backslash
    // would mean the drive's current directory. "C:\LUMEN\" becomes "C:\LUMEN".
    if (length > 0 && length != 3 && path[length - 1] == '\\')
        path[length - 1] = '\0';
}
