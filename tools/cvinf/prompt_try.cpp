// The disk prompts tried on their own (see prompt_try.h), on the machine of
// try_machine.h. The script is read from its own drive before the start
// directory is entered, so the prompt sees the drives and SourcePath that the
// installer would.
#include "prompt_try.h"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "../cvpack/names.h"
#include "copy/disk_prompts.h"
#include "copy/drives.h"
#include "driver/setup_paths.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "try_machine.h"
#include "ui/entry_field.h"

namespace cvinf {

namespace {

// Turns the options of one prompt trial into a PromptRequest, runs the prompt inside the machine
// and prints how it ended. RunPromptTry parses and cross-checks the options, then passes its
// request and outcome through two file-level pointers, because the machine's entry function takes
// no arguments. PromptEntry reads the one, fills in the other and leaves through DosExit. The
// pointers hold only while RunTryMachine runs, so two trials must not overlap.
enum class PromptKind { kSource, kDest };

struct PromptRequest {
    PromptKind kind = PromptKind::kSource;
    // -1 means that no disk was given: RunPromptTry tests for it to demand a disk for a source
    // prompt and to refuse one for a dest prompt.
    int disk = -1;
    std::string file;
    // Kept apart from the name so that PromptEntry can pass a null pointer when no file was given.
    bool haveFile = false;
    bool nonVital = false;
    std::string dest;
    char scriptDrive = 'Z';
};

struct PromptOutcome {
    // Stays false when the program ends before the prompt returns; the exit code then tells how it
    // ended.
    bool completed = false;
    int result = -1;
};

PromptRequest* Request = nullptr;
PromptOutcome* Outcome = nullptr;

// The installer's start-up as far as a prompt depends on it, with the script
// read from its own drive before the start directory is entered.
void PromptEntry() {
    StartUpFromScriptDrive(Request->scriptDrive);

    if (Request->kind == PromptKind::kSource) {
        // As the file list asks for a disk.
        SetCurrentSourceDisk(static_cast<int16_t>(Request->disk));
        SetVariableAt(kVarDiskname, SourceDiskName(Request->disk));
        // The first character of SourcePath is the drive letter. Path entry is turned on for a
        // drive that is not removable.
        bool pathEntry = !DriveIsRemovable(SourcePath[0]);
        Outcome->result = PromptSourceDisk(
            pathEntry, Request->haveFile ? Request->file.c_str() : nullptr, Request->nonVital);
    } else {
        // The destination is asked for by its ddisks name 1, as the copy
        // engine does.
        SetDestPath(Request->dest.c_str());
        SetVariableAt(kVarDiskname, DestDiskName(1));
        PromptDestDisk();
        // PromptDestDisk is called for no result, so its mere return is recorded as 1, which
        // RunPromptTry prints as "ready".
        Outcome->result = 1;
    }
    // Set after the result and before the exit, since DosExit ends the program: true means that
    // result holds the prompt's answer.
    Outcome->completed = true;
    dos::DosExit(0);
}

}  // namespace

const std::vector<command_line::OptionRule>& PromptOptionSpecs() {
    static const std::vector<command_line::OptionRule> rules = {
        {"--prompt", command_line::ValueKind::kRequired, nullptr},
        {"--disk", command_line::ValueKind::kRequired, nullptr},
        {"--file", command_line::ValueKind::kRequired, nullptr},
        {"--nonvital", command_line::ValueKind::kNone, nullptr},
        {"--dest", command_line::ValueKind::kRequired, nullptr},
    };
    return rules;
}

int RunPromptTry(const std::string& scriptPath, const command_line::Parsed& parsed) {
    PromptRequest request;
    bool haveKind = false;
    bool haveDest = false;
    launcher::Options machineOptions;
    for (const command_line::Option& option : parsed.options) {
        const std::string& text = option.value;
        if (option.name == "--prompt") {
            if (text != "source" && text != "dest")
                return TryUsage("--prompt takes source or dest");
            request.kind = text == "source" ? PromptKind::kSource : PromptKind::kDest;
            haveKind = true;
        } else if (option.name == "--disk") {
            // Five digits at most keep atoi within an int. 99999 passes here and is refused below
            // by the limit of 32767, the largest value that survives PromptEntry's cast to
            // int16_t. Empty or signed text becomes -1 and is refused too.
            bool digits = !text.empty() && text.size() <= 5;
            for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
            request.disk = digits ? std::atoi(text.c_str()) : -1;
            if (request.disk < 0 || request.disk > 32767)
                return TryUsage("--disk takes a disk number from 0 to 32767");
        } else if (option.name == "--file") {
            if (text.empty() || text.size() >= kPathBufferSize)
                return TryUsage("--file takes a file name");
            request.file = cvpack::Upper(text);
            request.haveFile = true;
        } else if (option.name == "--nonvital") {
            request.nonVital = true;
        } else if (option.name == "--dest") {
            // The destination as the flow's question leaves it: a drive-rooted
            // path ending in a backslash.
            char buffer[kPathBufferSize + kFieldSpare];
            // CheckedDestination is not told the size of the buffer, so the length is bounded
            // before the call.
            if (text.size() >= kPathBufferSize)
                return TryUsage("--dest: the path is too long");
            if (!CheckedDestination(text, buffer))
                return TryUsage("--dest takes a drive-rooted path such as C:\\PRODUCT");
            request.dest = buffer;
            haveDest = true;
        } else if (int refused = TakeMachineOption("try --prompt", option, &machineOptions)) {
            // Nonzero is the exit code for a refused option; zero goes on to the next option.
            return refused;
        }
    }
    // The combinations are checked after the loop, so the options may come in any order.
    if (!haveKind)
        return TryUsage("--prompt takes source or dest");
    if (request.kind == PromptKind::kSource && request.disk < 0)
        return TryUsage("--prompt source needs --disk N");
    if (request.kind == PromptKind::kSource && haveDest)
        return TryUsage("--dest belongs to --prompt dest");
    if (request.kind == PromptKind::kDest && !haveDest)
        return TryUsage("--prompt dest needs --dest PATH");
    // Disk 0 counts as given here, as only -1 marks a missing one.
    if (request.kind == PromptKind::kDest &&
        (request.haveFile || request.nonVital || request.disk >= 0)) {
        return TryUsage("--disk, --file and --nonvital belong to --prompt source");
    }

    PromptOutcome outcome;
    Request = &request;
    Outcome = &outcome;
    int code = 0;
    bool ran = RunTryMachine(scriptPath, machineOptions, &request.scriptDrive, PromptEntry, &code);
    // Cleared before any of the returns below, so that neither pointer outlives the local it
    // points to.
    Request = nullptr;
    Outcome = nullptr;
    if (!ran)
        return code;
    // Tested ahead of the general report, so a key script that is too short prints no outcome on
    // standard output.
    if (!outcome.completed && code == machine::kExitKeysExhausted) {
        std::cerr << "cvinf: the key script ended while the prompt waited for a key\n";
        return code;
    }
    if (outcome.completed)
        std::cout << (outcome.result == 1 ? "ready" : "ignored") << "\n";
    else
        std::cout << "exit " << code << "\n";
    // Read after the run, so it shows the path as the program left it.
    if (request.kind == PromptKind::kSource)
        std::cout << "source " << SourcePath << "\n";
    // An ignored prompt also gives 0: the code tells that the prompt came back, not which answer
    // it got.
    return outcome.completed ? 0 : code;
}

}  // namespace cvinf
