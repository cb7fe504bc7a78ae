// The file list tried on its own (see copy_list_try.h), on the machine of
// try_machine.h: the installer's start-up steps that the copying depends on
// run, then PrepareDestination and CopyFileList.
#include "copy_list_try.h"

#include <iostream>
#include <string>
#include <vector>

#include "copy/dest_dirs.h"
#include "copy/file_list.h"
#include "copy/timestamp_check.h"
#include "driver/setup_paths.h"
#include "inf/lists.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "try_machine.h"
#include "ui/entry_field.h"

namespace cvinf {

namespace {

// Runs a script's file list inside a machine built from the command line. RunCopyListTry turns the
// options into a request, publishes request and outcome through two file-level pointers, because
// CopyListEntry takes no arguments, and starts the machine with that entry. The entry ends with
// DOS exit code 0 both after copying and for a bad destination, so the outcome's fields, not the
// code, tell these two apart.
constexpr int kFilesToCopyList = 1;  // Lists entry of filestocopy

struct CopyListRequest {
    std::string dest;  // "" : the script's DEFAULTDEST
    char scriptDrive = 'Z';
};

// Both fields keep their initial values when the installer ends the program itself, for instance
// from an error dialog.
struct CopyListOutcome {
    bool completed = false;
    std::string problem;  // a destination that is no path, for cvinf to report
};

// These point at locals of RunCopyListTry and are set only around RunTryMachine.
CopyListRequest* Request = nullptr;
CopyListOutcome* Outcome = nullptr;

// The installer's start-up up to the destination question, then the
// destination prepared and the file list copied.
void CopyListEntry() {
    StartUpFromScriptDrive(Request->scriptDrive);

    std::string dest = Request->dest;
    if (dest.empty()) {
        // GetVariable can give a null pointer, from which a std::string must not be built.
        const char* fallback = GetVariable("DEFAULTDEST");
        dest = fallback == nullptr ? "" : fallback;
    }
    char buffer[kPathBufferSize + kFieldSpare];
    // CheckedDestination fills the buffer that SetDestPath then takes, so their order matters.
    if (!CheckedDestination(dest, buffer) || !SetDestPath(buffer)) {
        Outcome->problem = "the destination '" + dest + "' is not a drive-rooted path";
        // The lines below count on DosExit not coming back; the reason travels in the outcome.
        dos::DosExit(0);
    }
    PrepareDestination(DestPath);
    // A script without this list copies nothing and still counts as completed.
    if (Lists != nullptr && ListCount > kFilesToCopyList && Lists[kFilesToCopyList] != nullptr) {
        InfListRow** rows = FlattenList(Lists[kFilesToCopyList]);
        CopyFileList(rows);
        dos::NearFree(rows);
    }
    // Set last, so that an end during the copying leaves it false.
    Outcome->completed = true;
    dos::DosExit(0);
}

}  // namespace

const std::vector<command_line::OptionRule>& CopyListOptionSpecs() {
    static const std::vector<command_line::OptionRule> rules = {
        {"--copy-list", command_line::ValueKind::kNone, nullptr},
        {"--dest", command_line::ValueKind::kRequired, nullptr},
    };
    return rules;
}

int RunCopyListTry(const std::string& scriptPath, const command_line::Parsed& parsed) {
    CopyListRequest request;
    launcher::Options machineOptions;
    for (const command_line::Option& option : parsed.options) {
        if (option.name == "--copy-list")
            continue;
        if (option.name == "--dest") {
            char buffer[kPathBufferSize + kFieldSpare];
            // Checked before a machine is built, so a bad --dest is a usage error. CopyListEntry
            // checks again, because DEFAULTDEST comes from the script.
            if (!CheckedDestination(option.value, buffer))
                return TryUsage("--dest takes a drive-rooted path such as C:\\PRODUCT");
            request.dest = buffer;
        } else if (option.name == "--prompt") {
            // main picks this mode when both options are given, so the clash is caught here.
            return TryUsage("--copy-list and --prompt are tried apart");
        } else if (int refused = TakeMachineOption("try --copy-list", option, &machineOptions)) {
            return refused;
        }
    }

    CopyListOutcome outcome;
    Request = &request;
    Outcome = &outcome;
    int code = 0;
    bool ran =
        RunTryMachine(scriptPath, machineOptions, &request.scriptDrive, CopyListEntry, &code);
    Request = nullptr;
    Outcome = nullptr;
    if (!ran)
        return code;
    // Has to come before the code is looked at, which is 0 in this case.
    if (!outcome.problem.empty()) {
        std::cerr << "cvinf: " << outcome.problem << "\n";
        return kExitTool;
    }
    if (!outcome.completed && code == machine::kExitKeysExhausted) {
        std::cerr << "cvinf: the key script ended while the copy waited for a key\n";
        return code;
    }
    if (outcome.completed) {
        std::cout << "copied\n";
        return 0;
    }
    // The installer ended by itself; its code is printed and passed on.
    std::cout << "exit " << code << "\n";
    return code;
}

}  // namespace cvinf
