// The machine of a `cvinf try` mode (see try_machine.h).
#include "try_machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

#include "../cvpack/names.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "console/video_detect.h"
#include "copy/drives.h"
#include "driver/setup_main.h"
#include "driver/setup_paths.h"
#include "driver/start_up.h"
#include "driver/video_mode.h"
#include "frontends/headless_frontend.h"
#include "frontends/terminal_frontend.h"
#include "inf/reader.h"
#include "launcher/command_line.h"
#include "launcher/launcher.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "machine/scratch_dir.h"
#include "ui/entry_field.h"

namespace cvinf {

// Standard input is drained to its end, so it can serve one request in a run. A named file is read
// in binary, so line endings and control bytes arrive unchanged.
bool ReadWhole(const std::string& path, std::string* text) {
    if (path == "-") {
        text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file inserts nothing and sets the fail state of buffer, but not of in. Its text is
    // then the empty string and the result is still true.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Inserting into a stream that did not open leaves it failed, so this one test covers a failed
    // open as well as a failed insertion.
    return static_cast<bool>(out);
}

namespace {

// A scratch directory holding a copy of the script as SETUP.INF, removed on
// every way out of the run (stopping signals included: see scratch_dir.h).
struct ScratchGuard {
    // Empty until a directory has been made, in which case the destructor has nothing to remove.
    std::string dir;
    ~ScratchGuard() {
        if (!dir.empty())
            scratch::RemoveDir(dir);
    }
};

bool ScriptScratch(const std::string& script, ScratchGuard* guard, std::string* error) {
    std::string why;
    // The name goes straight into the guard, so a failure of the copy below still has the
    // directory removed when the caller's guard goes out of scope.
    guard->dir = scratch::MakeDir("cvinf-", &why);
    if (guard->dir.empty()) {
        *error = "cannot make a scratch directory";
        return false;
    }
    std::error_code failure;
    // The script gets this fixed name whatever it is called on the host.
    std::filesystem::copy_file(script, std::filesystem::path(guard->dir) / "SETUP.INF", failure);
    if (failure) {
        *error = "cannot read " + script;  // the guard removes the directory
        return false;
    }
    return true;
}

// A message of the tool itself, with its exit code.
bool ToolFailure(const std::string& message, int* exitCode) {
    std::cerr << "cvinf: " << message << "\n";
    *exitCode = kExitTool;
    return false;
}

}  // namespace

int TryUsage(const std::string& problem) {
    return command_line::UsageError("cvinf", problem, kExitUsage);
}

bool CheckedDestination(const std::string& text, char* buffer) {
    // A text of kPathBufferSize characters is already refused, because the terminator needs the
    // last place.
    if (text.size() >= kPathBufferSize)
        return false;
    std::snprintf(buffer, kPathBufferSize + kFieldSpare, "%s", cvpack::Upper(text).c_str());
    return CheckPathEntry(buffer) != 0;
}

int TakeMachineOption(const std::string& mode, const command_line::Option& option,
                      launcher::Options* options) {
    // The name is looked up first so that the two failures get different messages: a machine
    // option with a bad value shows TakeOption's error, any other option is named as one the mode
    // does not take.
    for (const command_line::OptionRule& rule : launcher::OptionRules()) {
        if (option.name == rule.name) {
            std::string error;
            return launcher::TakeOption(option, options, &error) ? 0 : TryUsage(error);
        }
    }
    return TryUsage(mode + " takes no " + option.typed);
}

bool RunTryMachine(const std::string& scriptPath, const launcher::Options& options,
                   char* scriptDrive, void (*entry)(), int* exitCode) {
    // Taken by the parser with the machine's options, but nothing a try mode
    // does: refused rather than passed over.
    if (options.help || options.version || options.demo || options.keep || options.quiet ||
        !options.recordFile.empty() || !options.journalFile.empty() || !options.faults.empty() ||
        options.rollback != launcher::Options::Rollback::kNever || !options.rollbackDir.empty() ||
        !options.recoverDir.empty() || options.stopAfterChange != 0 ||
        !options.lastScreenFile.empty()) {
        *exitCode = TryUsage(
            "--help, --version, --demo, --keep, --quiet, --record, --journal, --fault, "
            "--rollback, --rollback-dir, --recover, --stop-after-change and --last-screen "
            "are the launcher's own");
        return false;
    }
    // From here on error carries the reason of whichever step fails, and each failure returns
    // before the next step starts.
    std::string error;
    if (!launcher::CheckOptions(options, &error)) {
        *exitCode = TryUsage(error);
        return false;
    }

    // The script's drive: the first letter from Z: down that is not mapped.
    *scriptDrive = 0;
    // The search stops at C:, so A: and B: are not handed out. With Z: and Y: mapped by the
    // options, the script gets X:.
    for (char letter = 'Z'; letter >= 'C' && *scriptDrive == 0; --letter) {
        bool taken = false;
        for (const auto& drive : options.config.drives) taken = taken || drive.letter == letter;
        if (!taken)
            *scriptDrive = letter;
    }
    if (*scriptDrive == 0) {
        *exitCode = TryUsage("no drive letter is left for the script");
        return false;
    }

    // Declared ahead of the configuration and the frontend, so the directory behind the script's
    // drive is removed after both are gone.
    ScratchGuard scratch;
    if (!ScriptScratch(scriptPath, &scratch, &error))
        return ToolFailure(error, exitCode);
    // A copy, because the drive added here must not appear in the options, which the terminal
    // frontend below still reads.
    machine::Config config = options.config;
    machine::DriveSpec drive;
    drive.letter = *scriptDrive;
    drive.kind = machine::DriveKind::kFixed;
    drive.disks = {scratch.dir};
    config.drives.push_back(drive);

    std::unique_ptr<machine::Frontend> frontend;
    // The key script is read and turned into a frontend before the machine boots. An unusable
    // --keys operand is a usage error, while a file that cannot be read or keys that are refused
    // end with kExitTool.
    if (options.headless) {
        std::string keys;
        if (std::string problem = command_line::InputProblem(options.keysFile); !problem.empty()) {
            *exitCode = TryUsage(problem);
            return false;
        }
        if (!ReadWhole(options.keysFile, &keys))
            return ToolFailure("cannot read " + options.keysFile, exitCode);
        frontend = machine::MakeHeadlessFrontend(keys, &error);
        if (!frontend)
            return ToolFailure(error, exitCode);
    }
    if (!machine::Boot(config, &error))
        return ToolFailure(error, exitCode);
    // Null here means that no headless run was asked for. The terminal is taken after the boot has
    // succeeded, so a boot error is printed on a terminal still in its ordinary state.
    if (!frontend) {
        // The status line names the drives of the options, not the script's.
        frontend = machine::MakeTerminalFrontend(options.config, &error);
        if (!frontend)
            return ToolFailure(error, exitCode);
    }

    *exitCode = machine::Run(entry, frontend.get());
    frontend.reset();  // gives the terminal back before the outcome is printed
    // The screen comes from the machine and not from the frontend, which is gone by now. A screen
    // file that cannot be written is reported, but the run's own exit code stands and the result
    // is still true.
    if (!options.screenFile.empty() && !WriteWhole(options.screenFile, machine::ScreenText()))
        std::cerr << "cvinf: cannot write " << options.screenFile << "\n";
    if (!options.screenAttrFile.empty() &&
        !WriteWhole(options.screenAttrFile, machine::ScreenAttributes())) {
        std::cerr << "cvinf: cannot write " << options.screenAttrFile << "\n";
    }
    return true;
}

void StartUpFromScriptDrive(char scriptDrive) {
    StartUpOptions options;
    // Everything else keeps the defaults of StartUpOptions.
    options.scriptDrive = scriptDrive;
    StartUp(StartUpStep::kDiskPathTable, options);
}

}  // namespace cvinf
