// The file list tried on its own (see copy_list_try.h). The machine comes
// from the launcher's option parser; the script is copied onto a fixed
// drive of its own (the first letter from Z: down that the options leave
// free) and read from there, then the installer's start-up steps that the
// copying depends on run, then PrepareDestination and CopyFileList.
#include "copy_list_try.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "../support/command_line.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "console/video_detect.h"
#include "copy/dest_dirs.h"
#include "copy/drives.h"
#include "copy/file_list.h"
#include "copy/timestamp_check.h"
#include "driver/setup_main.h"
#include "driver/setup_paths.h"
#include "driver/video_mode.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/dos_process.h"
#include "platform/headless_frontend.h"
#include "platform/launcher.h"
#include "platform/machine.h"
#include "platform/terminal_frontend.h"
#include "ui/entry_field.h"

namespace cvinf {

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitTool = 1;
constexpr int kFilesToCopyList = 1;  // Lists entry of filestocopy

struct CopyListRequest {
    std::string dest;  // "" : the script's DEFAULTDEST
    char scriptDrive = 'Z';
};

struct CopyListOutcome {
    bool completed = false;
    std::string problem;  // a destination that is no path, for cvinf to report
};

CopyListRequest* Request = nullptr;
CopyListOutcome* Outcome = nullptr;

// A usage error is one line, as for every cvinf command.
int Usage(const std::string& problem) {
    return command_line::UsageError("cvinf", problem, kExitUsage);
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool ReadWhole(const std::string& path, std::string* text) {
    if (path == "-") {
        text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The destination as the flow's question leaves it: upper case, drive-rooted,
// ending in a backslash. False when it is no such path.
bool CheckedDestination(const std::string& text, char* buffer) {
    if (text.size() >= kPathBufferSize)
        return false;
    std::snprintf(buffer, kPathBufferSize + kFieldSpare, "%s", Upper(text).c_str());
    return CheckPathEntry(buffer) != 0;
}

// The installer's start-up up to the destination question, then the
// destination prepared and the file list copied.
void CopyListEntry() {
    ResetProgramData();
    SetTimeStampCheck(true);
    ApplyStartUpColors();
    DetectVideo();
    SaveVideoMode();
    InstallCriticalErrorHandler();
    TakeStartDirectory();
    ScanDrives(true);
    IgnoreBreak();
    InitScreen();
    dos::DosSelectDrive(Request->scriptDrive - 'A');
    dos::DosChangeDir("\\");
    LoadSetupInf();
    EnterStartDirectory();
    BuildDiskPathTable();

    std::string dest = Request->dest;
    if (dest.empty()) {
        const char* fallback = GetVariable("DEFAULTDEST");
        dest = fallback == nullptr ? "" : fallback;
    }
    char buffer[kPathBufferSize + kFieldSpare];
    if (!CheckedDestination(dest, buffer) || !SetDestPath(buffer)) {
        Outcome->problem = "the destination '" + dest + "' is not a drive-rooted path";
        dos::DosExit(0);
    }
    PrepareDestination(DestPath);
    if (Lists != nullptr && ListCount > kFilesToCopyList && Lists[kFilesToCopyList] != nullptr) {
        InfListRow** rows = FlattenList(Lists[kFilesToCopyList]);
        CopyFileList(rows);
        dos::NearFree(rows);
    }
    Outcome->completed = true;
    dos::DosExit(0);
}

// A scratch directory holding a copy of the script as SETUP.INF.
std::filesystem::path ScriptScratch(const std::string& script, std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cvinf-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr) {
        *error = "cannot make a scratch directory";
        return {};
    }
    std::filesystem::path dir(name.data());
    std::error_code failure;
    std::filesystem::copy_file(script, dir / "SETUP.INF", failure);
    if (failure) {
        *error = "cannot read " + script;
        std::filesystem::remove_all(dir, failure);
        return {};
    }
    return dir;
}

struct ScratchGuard {
    std::filesystem::path dir;
    ~ScratchGuard() {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
};

}  // namespace

bool IsCopyListTry(int argc, char** argv) {
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--copy-list") == 0)
            return true;
    }
    return false;
}

int RunCopyListTry(int argc, char** argv) {
    if (argc < 3)
        return Usage("try takes FILE");
    const std::string scriptPath = argv[2];
    CopyListRequest request;
    std::vector<const char*> machineArgs = {"cvinf"};
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--copy-list")
            continue;
        if (arg == "--dest") {
            if (i + 1 >= argc)
                return Usage("--dest takes a path");
            request.dest = argv[++i];
            char buffer[kPathBufferSize + kFieldSpare];
            if (!CheckedDestination(request.dest, buffer))
                return Usage("--dest takes a drive-rooted path such as C:\\PRODUCT");
            request.dest = buffer;
        } else if (arg == "--prompt") {
            return Usage("--copy-list and --prompt are tried apart");
        } else {
            machineArgs.push_back(argv[i]);
        }
    }

    launcher::Options options;
    std::string error;
    if (!launcher::ParseOptions(static_cast<int>(machineArgs.size()), machineArgs.data(), &options,
                                &error)) {
        return Usage(error);
    }
    if (options.help || options.version || options.demo || options.keep || options.quiet ||
        !options.recordFile.empty() || !options.journalFile.empty()) {
        return Usage(
            "--help, --version, --demo, --keep, --quiet, --record and --journal "
            "are the launcher's own");
    }

    request.scriptDrive = 0;
    for (char letter = 'Z'; letter >= 'C' && request.scriptDrive == 0; --letter) {
        bool taken = false;
        for (const auto& drive : options.config.drives) taken = taken || drive.letter == letter;
        if (!taken)
            request.scriptDrive = letter;
    }
    if (request.scriptDrive == 0)
        return Usage("no drive letter is left for the script");

    ScratchGuard scratch;
    scratch.dir = ScriptScratch(scriptPath, &error);
    if (scratch.dir.empty()) {
        std::cerr << "cvinf: " << error << "\n";
        return kExitTool;
    }
    machine::Config config = options.config;
    machine::DriveSpec scriptDrive;
    scriptDrive.letter = request.scriptDrive;
    scriptDrive.kind = machine::DriveKind::kFixed;
    scriptDrive.disks = {scratch.dir.string()};
    config.drives.push_back(scriptDrive);

    std::unique_ptr<machine::Frontend> frontend;
    if (options.headless) {
        std::string keys;
        if (!ReadWhole(options.keysFile, &keys)) {
            std::cerr << "cvinf: cannot read " << options.keysFile << "\n";
            return kExitTool;
        }
        frontend = machine::MakeHeadlessFrontend(keys, &error);
        if (!frontend) {
            std::cerr << "cvinf: " << error << "\n";
            return kExitTool;
        }
    }
    if (!machine::Boot(config, &error)) {
        std::cerr << "cvinf: " << error << "\n";
        return kExitTool;
    }
    if (!frontend) {
        frontend = machine::MakeTerminalFrontend(options.config, &error);
        if (!frontend) {
            std::cerr << "cvinf: " << error << "\n";
            return kExitTool;
        }
    }

    CopyListOutcome outcome;
    Request = &request;
    Outcome = &outcome;
    int code = machine::Run(CopyListEntry, frontend.get());
    frontend.reset();  // gives the terminal back before the outcome is printed
    Request = nullptr;
    Outcome = nullptr;
    if (!options.screenFile.empty() && !WriteWhole(options.screenFile, machine::ScreenText()))
        std::cerr << "cvinf: cannot write " << options.screenFile << "\n";
    if (!options.screenAttrFile.empty() &&
        !WriteWhole(options.screenAttrFile, machine::ScreenAttributes())) {
        std::cerr << "cvinf: cannot write " << options.screenAttrFile << "\n";
    }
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
    std::cout << "exit " << code << "\n";
    return code;
}

}  // namespace cvinf
