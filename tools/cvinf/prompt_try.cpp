// The disk prompts tried on their own (see prompt_try.h). The machine comes
// from the launcher's own option parser; the script is copied onto a fixed
// drive of its own (the first letter from Z: down that the options leave
// free), read from there, and the start directory is entered afterwards, so
// the prompt sees the drives and SourcePath that the installer would.
#include "prompt_try.h"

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
#include "copy/disk_prompts.h"
#include "copy/drives.h"
#include "driver/setup_main.h"
#include "driver/setup_paths.h"
#include "driver/video_mode.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "platform/dos_files.h"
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

enum class PromptKind { kSource, kDest };

struct PromptRequest {
    PromptKind kind = PromptKind::kSource;
    int disk = -1;
    std::string file;
    bool haveFile = false;
    bool nonVital = false;
    std::string dest;
    char scriptDrive = 'Z';
};

struct PromptOutcome {
    bool completed = false;
    int result = -1;
};

PromptRequest* Request = nullptr;
PromptOutcome* Outcome = nullptr;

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

// The installer's start-up as far as a prompt depends on it, with the script
// read from its own drive before the start directory is entered.
void PromptEntry() {
    ResetProgramData();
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

    if (Request->kind == PromptKind::kSource) {
        // As the file list asks for a disk.
        SetCurrentSourceDisk(static_cast<int16_t>(Request->disk));
        SetVariableAt(kVarDiskname, SourceDiskName(Request->disk));
        bool pathEntry = !DriveIsRemovable(SourcePath[0]);
        Outcome->result = PromptSourceDisk(
            pathEntry, Request->haveFile ? Request->file.c_str() : nullptr, Request->nonVital);
    } else {
        // The destination is asked for by its ddisks name 1, as the copy
        // engine does.
        SetDestPath(Request->dest.c_str());
        SetVariableAt(kVarDiskname, DestDiskName(1));
        PromptDestDisk();
        Outcome->result = 1;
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

bool IsPromptTry(int argc, char** argv) {
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--prompt") == 0 || std::strncmp(argv[i], "--prompt=", 9) == 0)
            return true;
    }
    return false;
}

int RunPromptTry(int argc, char** argv) {
    if (argc < 3)
        return Usage("try takes FILE");
    const std::string scriptPath = argv[2];
    PromptRequest request;
    bool haveKind = false;
    bool haveDest = false;
    std::vector<const char*> machineArgs = {"cvinf"};
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        // --name=value as well as --name value, for the prompt's own options.
        std::string inlineValue;
        bool hasInline = false;
        size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            std::string name = arg.substr(0, equals);
            if (name == "--prompt" || name == "--disk" || name == "--file" || name == "--dest") {
                inlineValue = arg.substr(equals + 1);
                hasInline = true;
                arg = name;
            }
        }
        auto value = [&](std::string* out) {
            if (hasInline) {
                *out = inlineValue;
                return true;
            }
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--prompt") {
            if (!value(&text) || (text != "source" && text != "dest"))
                return Usage("--prompt takes source or dest");
            request.kind = text == "source" ? PromptKind::kSource : PromptKind::kDest;
            haveKind = true;
        } else if (arg == "--disk") {
            bool digits = value(&text) && !text.empty() && text.size() <= 5;
            for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
            request.disk = digits ? std::atoi(text.c_str()) : -1;
            if (request.disk < 0 || request.disk > 32767)
                return Usage("--disk takes a disk number from 0 to 32767");
        } else if (arg == "--file") {
            if (!value(&text) || text.empty() || text.size() >= kPathBufferSize)
                return Usage("--file takes a file name");
            request.file = Upper(text);
            request.haveFile = true;
        } else if (arg == "--nonvital") {
            request.nonVital = true;
        } else if (arg == "--dest") {
            if (!value(&text))
                return Usage("--dest takes a path");
            // The destination as the flow's question leaves it: a drive-rooted
            // path ending in a backslash.
            char buffer[kPathBufferSize + kFieldSpare];
            if (text.size() >= kPathBufferSize)
                return Usage("--dest: the path is too long");
            std::snprintf(buffer, sizeof buffer, "%s", Upper(text).c_str());
            if (!CheckPathEntry(buffer))
                return Usage("--dest takes a drive-rooted path such as C:\\PRODUCT");
            request.dest = buffer;
            haveDest = true;
        } else {
            machineArgs.push_back(argv[i]);
        }
    }
    if (!haveKind)
        return Usage("--prompt takes source or dest");
    if (request.kind == PromptKind::kSource && request.disk < 0)
        return Usage("--prompt source needs --disk N");
    if (request.kind == PromptKind::kSource && haveDest)
        return Usage("--dest belongs to --prompt dest");
    if (request.kind == PromptKind::kDest && !haveDest)
        return Usage("--prompt dest needs --dest PATH");
    if (request.kind == PromptKind::kDest &&
        (request.haveFile || request.nonVital || request.disk >= 0)) {
        return Usage("--disk, --file and --nonvital belong to --prompt source");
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

    // The script's drive: the first letter from Z: down that is not mapped.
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
        // The status line names the drives of the options, not the script's.
        frontend = machine::MakeTerminalFrontend(options.config, &error);
        if (!frontend) {
            std::cerr << "cvinf: " << error << "\n";
            return kExitTool;
        }
    }

    PromptOutcome outcome;
    Request = &request;
    Outcome = &outcome;
    int code = machine::Run(PromptEntry, frontend.get());
    frontend.reset();  // gives the terminal back before the outcome is printed
    Request = nullptr;
    Outcome = nullptr;
    if (!options.screenFile.empty() && !WriteWhole(options.screenFile, machine::ScreenText()))
        std::cerr << "cvinf: cannot write " << options.screenFile << "\n";
    if (!options.screenAttrFile.empty() &&
        !WriteWhole(options.screenAttrFile, machine::ScreenAttributes())) {
        std::cerr << "cvinf: cannot write " << options.screenAttrFile << "\n";
    }
    if (!outcome.completed && code == machine::kExitKeysExhausted) {
        std::cerr << "cvinf: the key script ended while the prompt waited for a key\n";
        return code;
    }
    if (outcome.completed)
        std::cout << (outcome.result == 1 ? "ready" : "ignored") << "\n";
    else
        std::cout << "exit " << code << "\n";
    if (request.kind == PromptKind::kSource)
        std::cout << "source " << SourcePath << "\n";
    return outcome.completed ? 0 : code;
}

}  // namespace cvinf
