// The run: cvsetup's options into a machine and a frontend, the program
// run in it, and the files and lines written afterwards.
#include "launcher/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "frontends/headless_frontend.h"
#include "frontends/key_recorder.h"
#include "frontends/terminal_frontend.h"
#include "launcher/output_files.h"
#include "launcher/rollback_run.h"
#include "machine/stop_request.h"

#ifndef CVSETUP_EXAMPLES_DIR
#define CVSETUP_EXAMPLES_DIR "examples"
#endif
// Where the build lays out the demo's disks (DISK1, DISK2 ...).
#ifndef CVSETUP_DEMO_DISKS_DIR
#define CVSETUP_DEMO_DISKS_DIR "build/demo"
#endif

namespace fs = std::filesystem;

namespace launcher {
namespace {

// A failure of the launcher's own: its one line on standard error.
struct Failure {
    const char* program;
    int operator()(int code, const std::string& message) const {
        std::fprintf(stderr, "%s: %s\n", program, message.c_str());
        return code;
    }
};

// The sandbox of --demo, the drives' directories, the start path, and the
// machine booted from the options: 0, or the launcher's exit code after
// its message.
int BuildMachine(Options* options, std::string* sandbox, const Failure& fail) {
    std::string error;
    if (options->demo) {
        const char* examples = std::getenv("CVSETUP_EXAMPLES");
        bool prepared = examples && *examples
                            ? PrepareDemo(examples, options, sandbox, &error)
                            : PrepareDemo(options->images ? CVSETUP_DEMO_IMAGES_DIR
                                                          : CVSETUP_DEMO_DISKS_DIR,
                                          std::string(CVSETUP_EXAMPLES_DIR) + "/machine", options,
                                          sandbox, &error);
        if (!prepared) {
            if (!sandbox->empty()) {
                std::error_code ignored;
                fs::remove_all(*sandbox, ignored);
            }
            return fail(kExitNoMachine, error);
        }
    }
    for (const machine::DriveSpec& drive : options->config.drives) {
        for (const std::string& dir : drive.disks) {
            // A regular file is a disk image, which the machine checks itself.
            if (!IsDirectory(dir) && !IsRegularFile(dir)) {
                return fail(kExitNoMachine, std::string("drive ") + drive.letter + ": directory " +
                                                dir + " does not exist");
            }
        }
    }
    // DOS 3 and later give a program its whole path, drive letter first.
    const std::optional<std::string>& start = options->config.startPath;
    if (start && (start->size() < 2 || (*start)[1] != ':' ||
                  !std::isalpha(static_cast<unsigned char>((*start)[0])))) {
        return fail(kExitNoMachine, "--start " + *start +
                                        ": the program's path needs its drive letter (A:\\" +
                                        *start + ")");
    }
    if (!machine::Boot(options->config, &error)) {
        return fail(kExitNoMachine, error);
    }
    return 0;
}

// The terminal frontend, recording to recordOut when --record is given: 0,
// or the launcher's exit code after its message.
int MakeTerminal(const Options& options, OutputFile* recordOut,
                 std::unique_ptr<machine::Frontend>* frontend, const Failure& fail) {
    std::string error;
    *frontend = machine::MakeTerminalFrontend(options.config, &error);
    if (!*frontend) {
        return fail(kExitNoTerminal, error);
    }
    if (options.recordFile.empty()) {
        return 0;
    }
    std::FILE* record = StartWhole(*recordOut) ? ::fdopen(recordOut->fd, "w") : nullptr;
    if (record != nullptr) {
        recordOut->fd = -1;  // the recorder closes it
    } else {
        frontend->reset();
        return fail(kExitNoMachine,
                    "cannot write " + options.recordFile + ": " + std::strerror(errno));
    }
    std::fputs("# cvsetup --record: replay with --keys and the same drives\n", record);
    *frontend = machine::MakeRecordingFrontend(std::move(*frontend), record, options.config);
    return 0;
}

// The options' faults put into the machine: 0, or the usage error's exit
// code after its message (the machine holds no more), with nothing run.
int InjectFaults(const Options& options, const Failure& fail) {
    for (const machine::InjectedFault& fault : options.faults) {
        if (!machine::InjectFault(fault.kind, fault.letter, fault.nth, fault.fromThenOn,
                                  fault.dosError)) {
            bool ignored = false;
            (void)FinishRollback(options, 0, &ignored);  // nothing ran: nothing to undo
            return fail(kExitUsage, "--fault " + FaultText(fault) +
                                        ": the machine holds no more faults; try '--help'");
        }
    }
    return 0;
}

// What the outcome line says the run ended on.
std::string EndedOn(int code, bool rolledBack, OutcomeText outcome) {
    const char* text = nullptr;
    if (machine::StopRequested() != 0) {
        text = "stopped by a signal";
    } else if (code == machine::kExitKeysExhausted) {
        text = "the key script ended while the program waited for a key";
    } else if (outcome != nullptr) {
        text = outcome(code);
    }
    std::string said = text ? text : "";
    if (rolledBack) {
        said += said.empty() ? "rolled back" : " (rolled back)";
    }
    return said;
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
                (void)::close(fd);  // only read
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

// Passes everything on to the run's frontend and keeps the screen as it
// stood each time the program waited for a key (--last-screen): the
// installer clears the screen as it ends, so the screen at the end is blank
// after a normal run.
class LastScreenFrontend : public machine::Frontend {
  public:
    explicit LastScreenFrontend(machine::Frontend* inner) : inner_(inner) {}
    int WaitKey() override {
        text_ = machine::ScreenText();
        seen_ = true;
        return inner_ != nullptr ? inner_->WaitKey() : -1;
    }
    int PollKey() override { return inner_ != nullptr ? inner_->PollKey() : -1; }
    void Beep() override {
        if (inner_ != nullptr)
            inner_->Beep();
    }
    void ScreenChanged() override {
        if (inner_ != nullptr)
            inner_->ScreenChanged();
    }
    void KeyTaken(int key, bool typedAhead) override {
        if (inner_ != nullptr)
            inner_->KeyTaken(key, typedAhead);
    }
    void FileWritten() override {
        if (inner_ != nullptr)
            inner_->FileWritten();
    }
    void Close() override {
        if (inner_ != nullptr)
            inner_->Close();
    }
    bool seen() const { return seen_; }
    const std::string& text() const { return text_; }

  private:
    machine::Frontend* inner_;
    std::string text_;
    bool seen_ = false;
};

std::string OutcomeLine(const char* program, int code, const std::string& text) {
    std::string line = std::string(program) + ": exit " + std::to_string(code);
    if (!text.empty()) {
        line += ": " + text;
    }
    return line + "\n";
}

int RunLauncher(int argc, char** argv, void (*entry)(), OutcomeText outcome) {
    const char* program = argc > 0 ? argv[0] : "cvsetup";
    const char* shortName = std::strrchr(program, '/');
    shortName = shortName ? shortName + 1 : program;
    const Failure fail{shortName};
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
    if (!options.recoverDir.empty()) {
        if (!options.config.drives.empty() || options.demo || options.headless) {
            return usage("--recover undoes a stopped run and runs nothing: give it alone");
        }
        return RecoverRun(options, shortName);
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
    if (int failed = BuildMachine(&options, &sandbox, fail); failed != 0) {
        return failed;
    }
    if (std::string refusal = UnfinishedRollbackRefusal(options); !refusal.empty()) {
        return fail(kExitNoMachine, refusal);
    }
    // Everything written afterwards is opened before the run.
    OutputFile screenOut, attrOut, journalOut, recordOut, lastScreenOut;
    const std::pair<const std::string*, OutputFile*> outputs[] = {
        {&options.screenFile, &screenOut},
        {&options.lastScreenFile, &lastScreenOut},
        {&options.screenAttrFile, &attrOut},
        {&options.journalFile, &journalOut},
        {&options.recordFile, &recordOut},
    };
    for (const auto& [file, out] : outputs) {
        if (!file->empty() && !OpenOutput(*file, out, &error)) {
            return fail(kExitNoMachine, "cannot write " + *file + ": " + error);
        }
    }
    if (!StartRollback(options, &error)) {
        return fail(kExitNoMachine, "--rollback: " + error);
    }
    // Asked again with this run's own directory made and locked: of two runs
    // started together on the same drives, each passed the first question
    // before the other's directory was there.
    if (std::string refusal = UnfinishedRollbackRefusal(options); !refusal.empty()) {
        bool ignored = false;
        (void)FinishRollback(options, 0, &ignored);  // nothing ran: nothing to undo
        return fail(kExitNoMachine, refusal);
    }
    if (!frontend) {
        if (int failed = MakeTerminal(options, &recordOut, &frontend, fail); failed != 0) {
            bool ignored = false;
            (void)FinishRollback(options, 0, &ignored);  // nothing ran: nothing to undo
            return failed;
        }
    }
    // The faults count the program's calls alone: injected just before it
    // starts, cleared when it ends (before the launcher's own work after it).
    if (int failed = InjectFaults(options, fail); failed != 0) {
        return failed;
    }
    LastScreenFrontend lastScreen(frontend.get());
    int code = machine::Run(entry, options.lastScreenFile.empty()
                                       ? frontend.get()
                                       : static_cast<machine::Frontend*>(&lastScreen));
    frontend.reset();
    for (const machine::InjectedFault& fault : machine::UnreachedFaults()) {
        std::fprintf(stderr, "%s: fault %s was never reached\n", shortName,
                     FaultText(fault).c_str());
    }
    machine::ClearFaults();
    // The installer's exit code decides, not what the launcher does after.
    bool rolledBack = false;
    const std::string undone = FinishRollback(options, code, &rolledBack);
    std::string unwritten;
    auto write = [&](const std::string& file, OutputFile* out, const std::string& text) {
        if (!file.empty() && !WriteWhole(out, text) && unwritten.empty()) {
            unwritten = file;
        }
    };
    write(options.screenFile, &screenOut, machine::ScreenText());
    write(options.screenAttrFile, &attrOut, machine::ScreenAttributes());
    write(options.lastScreenFile, &lastScreenOut,
          lastScreen.seen() ? lastScreen.text() : machine::ScreenText());
    write(options.journalFile, &journalOut, machine::JournalText() + undone);
    if (options.demo) {
        std::string report =
            DemoReport(sandbox, code, outcome != nullptr ? outcome(code) : nullptr, undone);
        std::error_code failure;
        if (!options.keep) {
            fs::remove_all(sandbox, failure);
        }
        report += DemoSandboxLine(sandbox, options.keep, failure ? failure.message() : "");
        std::fputs(report.c_str(), stdout);
    }
    if (!unwritten.empty()) {
        EndBySignalIfStopped();
        return fail(kExitNoMachine, "cannot write " + unwritten + " (the program ended with exit " +
                                        std::to_string(code) + ")");
    }
    if ((options.headless && !options.quiet) || rolledBack) {
        std::fputs(OutcomeLine(shortName, code, EndedOn(code, rolledBack, outcome)).c_str(),
                   stderr);
    }
    EndBySignalIfStopped();
    return code;
}

}  // namespace launcher
