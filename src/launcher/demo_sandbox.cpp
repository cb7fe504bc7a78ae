// The demo sandbox of --demo.
#include "launcher/demo_sandbox.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "launcher/output_files.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

// Builds the demo's throwaway machine and words the messages about it. The shorter PrepareDemo
// finds the two source folders and hands them to the longer one, which copies them into a new
// temporary directory, collects the numbered disks from the copy and only then adds drives and
// environment variables to the options. What the caller has already mapped or set stays, because
// each default goes in only where a lookup finds nothing. PrepareDemo has to come before the run,
// since it fills the machine's configuration, and DemoReport after it, since it reads the
// machine's journal.
bool HasVariable(const machine::Config& config, const char* name) {
    for (const auto& [key, value] : config.environment) {
        if (key == name) {
            return true;
        }
    }
    return false;
}

// The number of a "DISKn" folder name or "DISKn.IMG" image name (any
// case), or 0.
int DiskNumber(std::string name) {
    // The suffix is cut before the length test below, so "disk2.img" and "DISK2" both give 2,
    // while "DISK.IMG" shrinks to "DISK" and is turned down as too short.
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (tail == ".IMG") {
            name.resize(name.size() - 4);
        }
    }
    // Four letters and one to four digits: the lower bound guarantees stoll a digit to read, and
    // the upper one keeps the number at 9999 or less, so neither stoll nor the cast to int can
    // overflow.
    if (name.size() < 5 || name.size() > 8) {
        return 0;
    }
    std::string head = name.substr(0, 4);
    for (char& c : head) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (head != "DISK") {
        return 0;
    }
    long long number = 0;
    std::string digits = name.substr(4);
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return 0;
        }
    }
    number = std::stoll(digits);
    // "DISK0" ends here as 0, the same answer as a name that is no disk, so disks count from 1;
    // "DISK007" gives 7.
    return number > 0 ? static_cast<int>(number) : 0;
}

}  // namespace

bool PrepareDemo(const std::string& examplesDir, Options* options, std::string* sandbox,
                 std::string* error) {
    fs::path demo = fs::path(examplesDir) / "demo";
    fs::path machineDir = fs::path(examplesDir) / "machine";
    if (!IsDirectory(demo.string()) || !IsDirectory(machineDir.string())) {
        *error = "--demo: no demo in " + examplesDir + " (set CVSETUP_EXAMPLES)";
        return false;
    }
    // Five arguments select the other overload, which checks both folders again for callers that
    // come to it directly.
    return PrepareDemo(demo.string(), machineDir.string(), options, sandbox, error);
}

bool PrepareDemo(const std::string& distDir, const std::string& machineDirName, Options* options,
                 std::string* sandbox, std::string* error) {
    fs::path demo = distDir;
    fs::path machineDir = machineDirName;
    if (!IsDirectory(demo.string())) {
        *error = "--demo: no demo disks in " + distDir +
                 " (build them: cmake --build build --target demo_disks)";
        return false;
    }
    if (!IsDirectory(machineDir.string())) {
        *error = "--demo: no demo machine in " + machineDirName;
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. With TMPDIR=/var/tmp the pattern is
    // /var/tmp/cvsetup-demo-XXXXXX.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cvsetup-demo-XXXXXX";
    // mkdtemp writes the name it chose over the six X's, so it needs a writable, null-terminated
    // buffer; pattern itself stays unchanged for the error message.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        *error = "--demo: cannot make a sandbox in " + pattern + ": " + std::strerror(errno);
        return false;
    }
    *sandbox = name.data();
    std::error_code code;
    fs::copy(demo, fs::path(*sandbox) / "dist", fs::copy_options::recursive, code);
    // The second copy runs only after a good first one, because it reuses code and would overwrite
    // the first error.
    if (!code) {
        fs::copy(machineDir, fs::path(*sandbox) / "machine", fs::copy_options::recursive, code);
    }
    if (code) {
        *error = "--demo: cannot copy the examples into " + *sandbox + ": " + code.message();
        return false;
    }
    // Read from the copy, not from distDir, so the run changes the sandbox and the source folders
    // stay as they are.
    std::vector<std::pair<int, std::string>> disks;
    for (const auto& entry : fs::directory_iterator(fs::path(*sandbox) / "dist", code)) {
        int number = DiskNumber(entry.path().filename().string());
        bool image = entry.path().filename().string().size() > 4 && entry.is_regular_file();
        // With images set only regular files count, otherwise only directories, so a folder
        // holding both DISK1 and DISK1.IMG gives one disk 1 either way.
        if (number > 0 && (options->images ? image : entry.is_directory())) {
            disks.emplace_back(number, entry.path().string());
        }
    }
    // Directory iteration has no fixed order. The pairs sort by number first, so DISK10 follows
    // DISK2, which sorting by path would reverse.
    std::sort(disks.begin(), disks.end());
    machine::DriveSpec a;
    a.letter = 'A';
    a.kind = machine::DriveKind::kRemovable;
    for (const auto& disk : disks) {
        a.disks.push_back(disk.second);
    }
    // Without numbered disks the whole dist folder becomes the only disk in A:.
    if (a.disks.empty()) {
        a.disks.push_back((fs::path(*sandbox) / "dist").string());
    }
    machine::DriveSpec c;
    c.letter = 'C';
    c.kind = machine::DriveKind::kFixed;
    c.disks.push_back((fs::path(*sandbox) / "machine").string());
    machine::Config& config = options->config;
    // The demo's A: goes in only when HasDrive finds none, so a mapping made with --drive takes
    // its place; the same holds for C: below.
    if (!HasDrive(config, 'A')) {
        config.drives.insert(config.drives.begin(), a);
    }
    if (!HasDrive(config, 'C')) {
        config.drives.push_back(c);
    }
    // These defaults name folders on the demo's C:, and the --demo paragraph of the help text
    // quotes both values, so a change here belongs there too.
    if (!HasVariable(config, "PATH")) {
        config.environment.emplace_back("PATH", "C:\\DOS;C:\\LUMEN");
    }
    if (!HasVariable(config, "COMSPEC")) {
        config.environment.emplace_back("COMSPEC", "C:\\COMMAND.COM");
    }
    return true;
}

// A null or empty outcome leaves out the brackets: code 2 with outcome "ended early" prints "exit
// code 2 (ended early).", without one "exit code 2.".
std::string DemoReport(const std::string& sandbox, int exitCode, const char* outcome,
                       const std::string& afterJournal) {
    std::string journal = machine::JournalText();
    std::string how =
        outcome != nullptr && *outcome != '\0' ? std::string(" (") + outcome + ")" : "";
    // No line break is put between the journal, afterJournal and the summary, so a non-empty
    // afterJournal must end its own last line, as the "nothing" text does.
    return "What the run changed:\n" + (journal.empty() ? std::string("  nothing\n") : journal) +
           afterJournal + "The demo ran in " + sandbox + " (A: " + sandbox + "/dist, C: " +
           sandbox + "/machine); exit code " + std::to_string(exitCode) + how + ".\n";
}

// When kept is true, failure is not looked at; otherwise an empty failure means that the removal
// worked.
std::string DemoSandboxLine(const std::string& sandbox, bool kept, const std::string& failure) {
    if (kept)
        return "The sandbox is kept in " + sandbox + "\n";
    return failure.empty() ? "The sandbox has been removed (--keep keeps it).\n"
                           : "The sandbox could not be removed: " + failure + ".\n";
}

}  // namespace launcher
