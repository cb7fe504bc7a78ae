// The cvsetup command line and the run it starts.
#include "launcher/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "frontends/headless_frontend.h"
#include "frontends/key_recorder.h"
#include "frontends/terminal_frontend.h"

#ifndef CVSETUP_EXAMPLES_DIR
#define CVSETUP_EXAMPLES_DIR "examples"
#endif
// Where the build lays out the demo's disks (DISK1, DISK2 ...).
#ifndef CVSETUP_DEMO_DISKS_DIR
#define CVSETUP_DEMO_DISKS_DIR "build/demo"
#endif

namespace fs = std::filesystem;

namespace machine {
namespace {

bool ParseCount(const std::string& text, long long* value) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    *value = std::stoll(text);
    return true;
}

}  // namespace

bool ParseDriveSpec(const std::string& text, DriveSpec* mapping, std::string* error) {
    auto fail = [&](const std::string& message) {
        *error = "--drive " + text + ": " + message;
        return false;
    };
    if (text.size() < 4 || text[1] != ':' || text[2] != '=' ||
        !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return fail("expected L:=DIR[,DIR...][,options]");
    }
    DriveSpec out;
    out.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    bool kindGiven = false;
    bool empty = false;
    long long insert = -1;
    // Every part between commas counts: an empty one (",,", or a comma at
    // either end) is refused, not skipped.
    std::vector<std::string> parts;
    std::string rest = text.substr(3);
    for (size_t start = 0;;) {
        size_t comma = rest.find(',', start);
        parts.push_back(rest.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    for (const std::string& part : parts) {
        long long number = 0;
        if (part == "removable" || part == "fixed" || part == "remote") {
            out.kind = part == "removable" ? DriveKind::kRemovable
                       : part == "fixed"   ? DriveKind::kFixed
                                           : DriveKind::kRemote;
            kindGiven = true;
        } else if (part == "readonly") {
            out.readOnly = true;
        } else if (part == "empty") {
            empty = true;
        } else if (part.rfind("free=", 0) == 0) {
            if (!ParseCount(part.substr(5), &number)) {
                return fail("free= needs a number of bytes");
            }
            out.freeBytes = number;
        } else if (part.rfind("insert=", 0) == 0) {
            if (!ParseCount(part.substr(7), &number) || number < 1) {
                return fail("insert= needs a disk number from 1");
            }
            insert = number;
        } else if (part.empty()) {
            return fail("an empty part between commas");
        } else {
            out.disks.push_back(part);
        }
    }
    if (out.disks.empty()) {
        return fail("no directory");
    }
    // A: and B: are floppy drives unless told otherwise, as on a DOS machine.
    if (!kindGiven && (out.disks.size() > 1 || out.letter == 'A' || out.letter == 'B')) {
        out.kind = DriveKind::kRemovable;
    }
    if (out.kind != DriveKind::kRemovable && out.disks.size() > 1) {
        return fail("only a removable drive has several disks");
    }
    if (out.kind != DriveKind::kRemovable && (empty || insert >= 0)) {
        return fail("empty and insert= are for removable drives");
    }
    if (insert > static_cast<long long>(out.disks.size())) {
        return fail("insert=" + std::to_string(insert) + " but only " +
                    std::to_string(out.disks.size()) + " disks");
    }
    out.inserted = empty ? 0 : (insert > 0 ? static_cast<int>(insert) : 1);
    *mapping = out;
    return true;
}

bool ParseAdapter(const std::string& text, Adapter* adapter) {
    static const struct {
        const char* name;
        Adapter adapter;
    } kNames[] = {
        {"vga", Adapter::kVga},
        {"mono", Adapter::kMono},
        {"cga", Adapter::kCga},
        {"ega", Adapter::kEga},
        {"mcga", Adapter::kMcga},
        {"hercules", Adapter::kHercules},
        {"hercules-plus", Adapter::kHerculesPlus},
        {"hercules-incolor", Adapter::kHerculesInColor},
        {"none", Adapter::kNone},
    };
    for (const auto& entry : kNames) {
        if (text == entry.name) {
            *adapter = entry.adapter;
            return true;
        }
    }
    return false;
}

}  // namespace machine

namespace launcher {
namespace {

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file the run writes at its end, opened before the run so that a run is
// not lost to a file that cannot be written, and kept open until it is
// written: closed early, a FIFO's reader (cat) would stop, and a second
// open would then wait for ever for another.
struct OutputFile {
    int fd = -1;
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Opens path for writing: made if missing, never cut here; a FIFO without
// a reader fails at once. False with the host's reason.
bool OpenOutput(const std::string& path, OutputFile* file, std::string* reason) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        struct stat info {};
        bool fifo = errno == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
        *reason = fifo ? "a FIFO that nobody reads" : std::strerror(errno);
        return false;
    }
    // Non-blocking only for the open: the writes wait for a slow reader.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    file->fd = fd;
    return true;
}

// A regular file is cut to nothing, anything else (a FIFO, a terminal)
// just receives what follows. False when it cannot be.
bool StartWhole(const OutputFile& file) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        return false;
    }
    return !S_ISREG(info.st_mode) ||
           (::ftruncate(file.fd, 0) == 0 && ::lseek(file.fd, 0, SEEK_SET) == 0);
}

// Writes text as the whole content of file and closes it.
bool WriteWhole(OutputFile* file, const std::string& text) {
    bool ok = StartWhole(*file);
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t wrote = ::write(file->fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        ok = wrote > 0;
        done += ok ? static_cast<size_t>(wrote) : 0;
    }
    ok = ::close(file->fd) == 0 && ok;
    file->fd = -1;
    return ok;
}

bool HasVariable(const machine::Config& config, const char* name) {
    for (const auto& [key, value] : config.environment) {
        if (key == name) {
            return true;
        }
    }
    return false;
}

bool HasDrive(const machine::Config& config, char letter) {
    for (const auto& drive : config.drives) {
        if (drive.letter == letter) {
            return true;
        }
    }
    return false;
}

// The number of a "DISKn" folder name (any case), or 0.
int DiskNumber(const std::string& name) {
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
    return number > 0 ? static_cast<int>(number) : 0;
}

}  // namespace

bool ReadKeyScript(const std::string& path, std::string* text, std::string* error) {
    const std::string name = path == "-" ? std::string("standard input") : path;
    int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = "cannot read the key script " + name + ": " + std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd != STDIN_FILENO) {
                ::close(fd);
            }
        }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = "the key script " + name + " is a directory";
        return false;
    }
    // Read with a bound: /dev/zero or a runaway pipe is refused, not
    // collected until memory runs out.
    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = "cannot read the key script " + name + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0) {
            break;
        }
        if (bytes.size() + static_cast<size_t>(got) > kMaxKeyScriptBytes) {
            *error = "the key script " + name + " is larger than 1 MiB";
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    *text = std::move(bytes);
    return true;
}

std::string OutcomeLine(const char* program, int code, const std::string& text) {
    std::string line = std::string(program) + ": exit " + std::to_string(code);
    if (!text.empty()) {
        line += ": " + text;
    }
    return line + "\n";
}

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
    Options out;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            *error = "unexpected argument \"" + arg + "\" (cvsetup takes options only)";
            return false;
        }
        if (arg == "--") {
            optionsEnded = true;  // what follows is no option
            continue;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        // "--opt value" or "--opt=value". A separate value that begins with
        // "--" is taken for the next option, not for a value: "--start
        // --drive ..." lacks its start path ("--start=--x" gives one).
        auto takeValue = [&]() {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
                *error = name + " needs a value";
                return false;
            }
            value = argv[++i];
            hasValue = true;
            return true;
        };
        auto noValue = [&]() {
            if (hasValue) {
                *error = name + " takes no value";
                return false;
            }
            return true;
        };
        auto fileValue = [&]() {
            if (!takeValue()) {
                return false;
            }
            if (value.empty()) {
                *error = name + " needs a file name";
                return false;
            }
            return true;
        };
        if (name == "--help" || name == "-h") {
            if (!noValue()) {
                return false;
            }
            out.help = true;
        } else if (name == "--version") {
            if (!noValue()) {
                return false;
            }
            out.version = true;
        } else if (name == "--demo") {
            if (!noValue()) {
                return false;
            }
            out.demo = true;
        } else if (name == "--keep") {
            if (!noValue()) {
                return false;
            }
            out.keep = true;
        } else if (name == "--quiet") {
            if (!noValue()) {
                return false;
            }
            out.quiet = true;
        } else if (name == "--drive") {
            machine::DriveSpec mapping;
            if (!takeValue() || !machine::ParseDriveSpec(value, &mapping, error)) {
                return false;
            }
            // A second mapping of a letter is a mistake, never a correction.
            if (HasDrive(out.config, mapping.letter)) {
                *error = std::string("--drive ") + mapping.letter + ": is given twice";
                return false;
            }
            out.config.drives.push_back(mapping);
        } else if (name == "--floppies") {
            if (!takeValue()) {
                return false;
            }
            if (value != "1" && value != "2") {
                *error = "--floppies takes 1 or 2, not \"" + value + "\"";
                return false;
            }
            out.config.floppies = value[0] - '0';
        } else if (name == "--start") {
            if (!takeValue()) {
                return false;
            }
            out.startGiven = true;
            if (value.empty()) {
                out.config.startPath.reset();
            } else {
                out.config.startPath = value;
            }
        } else if (name == "--cwd") {
            if (!takeValue()) {
                return false;
            }
            out.cwdGiven = true;
            out.config.cwd = value;
        } else if (name == "--env") {
            if (!takeValue()) {
                return false;
            }
            size_t split = value.find('=');
            if (split == std::string::npos || split == 0) {
                *error = "--env takes NAME=VALUE, not \"" + value + "\"";
                return false;
            }
            std::string key = value.substr(0, split);
            for (char& c : key) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            auto& env = out.config.environment;
            env.erase(std::remove_if(env.begin(), env.end(),
                                     [&](const auto& entry) { return entry.first == key; }),
                      env.end());
            env.emplace_back(key, value.substr(split + 1));
        } else if (name == "--adapter") {
            if (!takeValue()) {
                return false;
            }
            if (!machine::ParseAdapter(value, &out.config.adapter)) {
                *error = "--adapter: unknown adapter \"" + value +
                         "\" (vga, mono, cga, ega, mcga, hercules, hercules-plus, "
                         "hercules-incolor, none)";
                return false;
            }
        } else if (name == "--memory") {
            if (!takeValue()) {
                return false;
            }
            long long bytes = 0;
            bool digits = !value.empty() && value.size() <= 12 &&
                          std::all_of(value.begin(), value.end(), [](char c) {
                              return std::isdigit(static_cast<unsigned char>(c));
                          });
            if (digits) {
                bytes = std::stoll(value);
            }
            if (!digits || bytes <= 0) {
                *error = "--memory takes a number of bytes, not \"" + value + "\"";
                return false;
            }
            out.config.memoryBudget = static_cast<size_t>(bytes);
        } else if (name == "--keys") {
            if (!takeValue()) {
                return false;
            }
            if (value.empty()) {
                *error = "--keys needs a file name (- for standard input)";
                return false;
            }
            out.headless = true;
            out.keysFile = value;
        } else if (name == "--screen" || name == "--screen-attr") {
            if (!fileValue()) {
                return false;
            }
            (name == "--screen" ? out.screenFile : out.screenAttrFile) = value;
        } else if (name == "--record") {
            if (!fileValue()) {
                return false;
            }
            out.recordFile = value;
        } else if (name == "--journal") {
            if (!fileValue()) {
                return false;
            }
            out.journalFile = value;
        } else {
            *error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    if (out.keep && !out.demo) {
        *error = "--keep belongs to --demo";
        return false;
    }
    if (!out.recordFile.empty() && out.headless) {
        *error = "--record records a terminal run; it does not go with --keys";
        return false;
    }
    *options = out;
    return true;
}

std::string HelpText(const char* program) {
    std::string p = program ? program : "cvsetup";
    return "usage: " + p + R"( [options]

Builds a virtual DOS machine and runs the installer in it.

Options:
  --drive L:=DIR[,DIR...][,removable|fixed|remote][,free=BYTES][,readonly][,empty][,insert=N]
        map drive L to host directories. Several DIRs make a removable
        drive's disks, numbered from 1; insert=N puts disk N in at the start
        (default 1), empty none. A: and B: are removable and other letters
        fixed unless a kind is given. free= sets and enforces the free
        space; readonly write-protects the drive. Repeat for each drive.
  --floppies 1|2
        one floppy device answering for A: and B:, or two (default 1)
  --start PATH
        the program's own DOS path (default A:\SETUP.EXE); --start "" for a
        DOS that gives none
  --cwd PATH
        the current drive and directory at the start (default: the root of
        C: when C: is mapped, else the start directory)
  --env NAME=VALUE
        a DOS environment variable (PATH, COMSPEC, ...); repeat for each
  --adapter vga|mono|cga|ega|mcga|hercules|hercules-plus|hercules-incolor|none
        the display adapter the machine has (default vga)
  --memory BYTES
        the memory budget of the near and far heaps together (default 262144)
  --keys FILE
        a headless run driven by the key script FILE (- for standard input)
  --screen FILE
        write the screen at the end: 25 lines of text (UTF-8, trailing
        blanks removed)
  --screen-attr FILE
        write the screen's attributes at the end: 25 lines of 80 hex values
  --quiet
        no outcome line on standard error after a headless run
  --record FILE
        a terminal run: write every key the program reads and every disk or
        door change to FILE as a key script, so that --keys FILE with the
        same drives plays the session again
  --journal FILE
        write what the run changed on the host to FILE, one line each, in
        order (files created, written with their sizes, cut, deleted,
        renamed, attributes and dates set, directories made and removed,
        disks formatted), the DOS path first and the host path last:
          written C:\A.INI: 8 bytes (host DIR/A.INI)
          renamed C:\A.TMP -> C:\A.INI (host DIR/A.TMP -> DIR/A.INI)
  --demo [--keep]
        lay the demo's distribution disks and a demo Lumen installation out in
        a fresh sandbox directory, run the whole installation there (A: the
        three disks, disk 1 in; C: Lumen, DOS and FORMAT; PATH=C:\DOS;C:\LUMEN,
        COMSPEC=C:\COMMAND.COM) and print where the sandbox is, the exit code
        and what the run changed. The sandbox is removed at the end unless
        --keep is given. Other options may be added (--keys runs it headless);
        CVSETUP_EXAMPLES names another examples folder.
  --help
        this text
  --version
        the version of cvsetup

An option's value follows it (--cwd C:\CV) or is joined to it with "="
(--cwd=C:\CV); a value that begins with "--" must be joined. "--" ends the
options. cvsetup takes no other arguments.

Key scripts (--keys): tokens separated by blanks and line ends; # starts a
comment that runs to the end of the line.
  keys    ENTER ESC TAB BKSP SPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL
          F1 ... F10  CTRL+A ... CTRL+Z
  text    "C:\CV"  typed character by character; \" and \\ inside
  events  insert L: N   disk N into drive L
          eject L:      no disk in drive L
          open L:       open the door of drive L (not ready; the disk stays)
          close L:      close it again
          dump FILE     the screen at that moment, in the --screen form
          ahead KEY...  the keys up to the end of the line go into the
                        type-ahead buffer as soon as the key before them has
                        been read
  Each scripted key is handed over only when the program waits for a key
  with nothing typed ahead; events are carried out when the program next
  waits for a key.

In the terminal: F11 puts the next disk into the first removable drive, F12
opens or closes its door; Shift+F11 and Shift+F12 do the same for a second
removable drive. The status line under the screen shows what each holds and,
while the program writes a file, its DOS name and the bytes written so far.
--record writes a key read with nothing typed ahead as a plain key, a key the
program found waiting on an "ahead" line, and F11/F12 changes as insert,
eject, open and close events before the key that followed them.

A headless run ends with one line on standard error naming the outcome
("cvsetup: exit 8: Information file is not in current directory.") unless
--quiet; a key script larger than 1 MiB is refused.

Exit codes: the installer's own (1 the installation goes on inside Lumen,
2 it ended early; 0, 3, 8, 10, 20, 30, 40 and 255 a fatal error), whatever
it ends with. The launcher's own failures use codes the installer never
ends with, each with a one-line message on standard error:
  64  a usage error: an unknown option, a bad value, a key script that
      cannot be read or parsed
  66  a machine that cannot be built from the options: a missing directory,
      two removable mappings for one device, a start path without a drive
      letter, a --screen, --journal or --record file that cannot be written
  69  no usable terminal for a terminal run
  99  a headless run stopped because the program waited for a key after the
      script had ended (the screen as it stood is written to --screen)
)";
}

bool PrepareDemo(const std::string& examplesDir, Options* options, std::string* sandbox,
                 std::string* error) {
    fs::path demo = fs::path(examplesDir) / "demo";
    fs::path machineDir = fs::path(examplesDir) / "machine";
    if (!IsDirectory(demo.string()) || !IsDirectory(machineDir.string())) {
        *error = "--demo: no demo in " + examplesDir + " (set CVSETUP_EXAMPLES)";
        return false;
    }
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
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cvsetup-demo-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        *error = "--demo: cannot make a sandbox in " + pattern + ": " + std::strerror(errno);
        return false;
    }
    *sandbox = name.data();
    std::error_code code;
    fs::copy(demo, fs::path(*sandbox) / "dist", fs::copy_options::recursive, code);
    if (!code) {
        fs::copy(machineDir, fs::path(*sandbox) / "machine", fs::copy_options::recursive, code);
    }
    if (code) {
        *error = "--demo: cannot copy the examples into " + *sandbox + ": " + code.message();
        return false;
    }
    std::vector<std::pair<int, std::string>> disks;
    for (const auto& entry : fs::directory_iterator(fs::path(*sandbox) / "dist", code)) {
        int number = DiskNumber(entry.path().filename().string());
        if (number > 0 && entry.is_directory()) {
            disks.emplace_back(number, entry.path().string());
        }
    }
    std::sort(disks.begin(), disks.end());
    machine::DriveSpec a;
    a.letter = 'A';
    a.kind = machine::DriveKind::kRemovable;
    for (const auto& disk : disks) {
        a.disks.push_back(disk.second);
    }
    if (a.disks.empty()) {
        a.disks.push_back((fs::path(*sandbox) / "dist").string());
    }
    machine::DriveSpec c;
    c.letter = 'C';
    c.kind = machine::DriveKind::kFixed;
    c.disks.push_back((fs::path(*sandbox) / "machine").string());
    machine::Config& config = options->config;
    if (!HasDrive(config, 'A')) {
        config.drives.insert(config.drives.begin(), a);
    }
    if (!HasDrive(config, 'C')) {
        config.drives.push_back(c);
    }
    if (!HasVariable(config, "PATH")) {
        config.environment.emplace_back("PATH", "C:\\DOS;C:\\LUMEN");
    }
    if (!HasVariable(config, "COMSPEC")) {
        config.environment.emplace_back("COMSPEC", "C:\\COMMAND.COM");
    }
    return true;
}

std::string DemoReport(const std::string& sandbox, int exitCode, const char* outcome) {
    std::string journal = machine::JournalText();
    std::string how =
        outcome != nullptr && *outcome != '\0' ? std::string(" (") + outcome + ")" : "";
    return "The demo ran in " + sandbox + " (A: " + sandbox + "/dist, C: " + sandbox +
           "/machine); exit code " + std::to_string(exitCode) + how + ".\nWhat the run changed:\n" +
           (journal.empty() ? "  nothing\n" : journal);
}

int RunLauncher(int argc, char** argv, void (*entry)(), OutcomeText outcome) {
    const char* program = argc > 0 ? argv[0] : "cvsetup";
    const char* shortName = std::strrchr(program, '/');
    shortName = shortName ? shortName + 1 : program;
    auto fail = [&](int code, const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", shortName, message.c_str());
        return code;
    };
    auto usage = [&](const std::string& message) {
        return fail(kExitUsage, message + "; try '--help'");
    };
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        return usage(error);
    }
    if (options.help) {
        std::fputs(HelpText(shortName).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", shortName, kVersion);
        return 0;
    }
    std::unique_ptr<machine::Frontend> frontend;
    if (options.headless) {
        std::string script;
        if (!ReadKeyScript(options.keysFile, &script, &error)) {
            return usage(error);
        }
        frontend = machine::MakeHeadlessFrontend(script, &error);
        if (!frontend) {
            return usage(error);
        }
    }
    std::string sandbox;
    if (options.demo) {
        const char* examples = std::getenv("CVSETUP_EXAMPLES");
        bool prepared = examples && *examples
                            ? PrepareDemo(examples, &options, &sandbox, &error)
                            : PrepareDemo(CVSETUP_DEMO_DISKS_DIR,
                                          std::string(CVSETUP_EXAMPLES_DIR) + "/machine", &options,
                                          &sandbox, &error);
        if (!prepared) {
            if (!sandbox.empty()) {
                std::error_code ignored;
                fs::remove_all(sandbox, ignored);
            }
            return fail(kExitNoMachine, error);
        }
    }
    for (const machine::DriveSpec& drive : options.config.drives) {
        for (const std::string& dir : drive.disks) {
            if (!IsDirectory(dir)) {
                return fail(kExitNoMachine, std::string("drive ") + drive.letter + ": directory " +
                                                dir + " does not exist");
            }
        }
    }
    // DOS 3 and later give a program its whole path, drive letter first.
    const std::optional<std::string>& start = options.config.startPath;
    if (start && (start->size() < 2 || (*start)[1] != ':' ||
                  !std::isalpha(static_cast<unsigned char>((*start)[0])))) {
        return fail(kExitNoMachine, "--start " + *start +
                                        ": the program's path needs its drive letter (A:\\" +
                                        *start + ")");
    }
    if (!machine::Boot(options.config, &error)) {
        return fail(kExitNoMachine, error);
    }
    // Everything written afterwards is opened before the run.
    OutputFile screenOut, attrOut, journalOut, recordOut;
    const std::pair<const std::string*, OutputFile*> outputs[] = {
        {&options.screenFile, &screenOut},
        {&options.screenAttrFile, &attrOut},
        {&options.journalFile, &journalOut},
        {&options.recordFile, &recordOut},
    };
    for (const auto& [file, out] : outputs) {
        if (!file->empty() && !OpenOutput(*file, out, &error)) {
            return fail(kExitNoMachine, "cannot write " + *file + ": " + error);
        }
    }
    if (!frontend) {
        frontend = machine::MakeTerminalFrontend(options.config, &error);
        if (!frontend) {
            return fail(kExitNoTerminal, error);
        }
        if (!options.recordFile.empty()) {
            std::FILE* record = StartWhole(recordOut) ? ::fdopen(recordOut.fd, "w") : nullptr;
            if (record != nullptr) {
                recordOut.fd = -1;  // the recorder closes it
            } else {
                frontend.reset();
                return fail(kExitNoMachine,
                            "cannot write " + options.recordFile + ": " + std::strerror(errno));
            }
            std::fputs("# cvsetup --record: replay with --keys and the same drives\n", record);
            frontend = machine::MakeRecordingFrontend(std::move(frontend), record, options.config);
        }
    }
    int code = machine::Run(entry, frontend.get());
    frontend.reset();
    std::string unwritten;
    auto write = [&](const std::string& file, OutputFile* out, const std::string& text) {
        if (!file.empty() && !WriteWhole(out, text) && unwritten.empty()) {
            unwritten = file;
        }
    };
    write(options.screenFile, &screenOut, machine::ScreenText());
    write(options.screenAttrFile, &attrOut, machine::ScreenAttributes());
    write(options.journalFile, &journalOut, machine::JournalText());
    if (options.demo) {
        std::string report =
            DemoReport(sandbox, code, outcome != nullptr ? outcome(code) : nullptr);
        if (!options.keep) {
            std::error_code failure;
            fs::remove_all(sandbox, failure);
            report += failure ? "The sandbox could not be removed: " + failure.message() + ".\n"
                              : "The sandbox has been removed (--keep keeps it).\n";
        }
        std::fputs(report.c_str(), stdout);
    }
    if (!unwritten.empty()) {
        return fail(kExitNoMachine, "cannot write " + unwritten + " (the program ended with exit " +
                                        std::to_string(code) + ")");
    }
    if (options.headless && !options.quiet) {
        const char* text = nullptr;
        if (code == machine::kExitKeysExhausted) {
            text = "the key script ended while the program waited for a key";
        } else if (outcome != nullptr) {
            text = outcome(code);
        }
        std::fputs(OutcomeLine(shortName, code, text ? text : "").c_str(), stderr);
    }
    return code;
}

}  // namespace launcher
