// cvinf: the script writer's tool. Checks a SETUP.INF as the installer reads
// it, shows one of its screens as the installer draws it, and tries a
// screen's menu, entry field or wait for Enter, in the terminal or with a key
// script.
#include <strings.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "inf/symbols.h"
#include "platform/headless_frontend.h"
#include "platform/machine.h"
#include "copy_list_try.h"
#include "prompt_try.h"
#include "screen_render.h"
#include "script_session.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitTool = 1;

const char kUsage[] =
    "usage: cvinf check FILE\n"
    "       cvinf show FILE SCREEN [--format text|attr|ansi|html] [--set NAME=VALUE]...\n"
    "       cvinf try FILE SCREEN [--keys SCRIPT] [--screen F] [--screen-attr F]\n"
    "                 [--text TEXT] [--set NAME=VALUE]...\n"
    "       cvinf try FILE --prompt source --disk N [--file NAME] [--nonvital] [MACHINE]\n"
    "       cvinf try FILE --prompt dest --dest PATH [MACHINE]\n"
    "       cvinf try FILE --copy-list [--dest PATH] [MACHINE]\n"
    "\n"
    "check  reads FILE exactly as the installer reads SETUP.INF; prints the\n"
    "       installer's message and exits with its exit code on a script error,\n"
    "       otherwise describes what the script defines and names what the\n"
    "       installer uses but the script lacks.\n"
    "show   draws SCREEN (a name of the installer's screen table) as the\n"
    "       installer shows it and prints it (default --format text).\n"
    "try    shows SCREEN and runs what it offers: its menu (prints \"value N\"),\n"
    "       an entry field in its input box (prints \"path TEXT\"), or a wait\n"
    "       for Enter (prints \"enter\"). F1 opens its help. Runs in the terminal,\n"
    "       or headless with --keys (a key script as the launcher reads it; - for\n"
    "       standard input); --screen and --screen-attr write the final screen.\n"
    "--prompt runs a disk prompt as the file list asks it: source for disk N\n"
    "       (and --file NAME), with path entry when the source drive is not\n"
    "       removable; dest for the destination PATH. MACHINE: the launcher's\n"
    "       options (--drive, --floppies, --start, --cwd, --env, --keys,\n"
    "       --screen ...; see cvsetup --help). Prints \"ready\", \"ignored\" or\n"
    "       \"exit N\", then for a source prompt \"source PATH\".\n"
    "--copy-list copies the script's filestocopy list as the installer does\n"
    "       after the destination question: PATH (default DEFAULTDEST) checked\n"
    "       and prepared, then every row with the installer's disk prompts and\n"
    "       error dialogs, on the MACHINE the options build. Prints \"copied\"\n"
    "       or \"exit N\".\n"
    "--set  gives a variable of the script a value for the preview.\n";

int Usage(const std::string& problem) {
    if (!problem.empty())
        std::cerr << "cvinf: " << problem << "\n";
    std::cerr << kUsage;
    return kExitUsage;
}

int ScreenIndexOf(const std::string& name) {
    for (int i = 0; i < kFixedScreenCount; ++i) {
        if (strcasecmp(name.c_str(), FixedScreenNames[i]) == 0)
            return i;
    }
    return -1;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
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

bool WriteWholeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

struct Options {
    std::string format = "text";
    std::string keys;
    bool haveKeys = false;
    std::string screenFile;
    std::string screenAttrFile;
    std::string text;
    std::vector<std::pair<std::string, std::string>> variables;
};

// Options after the positional arguments; false with a problem on error.
bool ParseOptions(int argc, char** argv, int first, bool tryOptions, Options* options,
                  std::string* problem) {
    for (int i = first; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc) {
            *problem = option + " needs a value";
            return false;
        }
        std::string value = argv[++i];
        if (option == "--set") {
            size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                *problem = "--set takes NAME=VALUE";
                return false;
            }
            options->variables.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (!tryOptions && option == "--format") {
            options->format = value;
        } else if (tryOptions && option == "--keys") {
            options->keys = value;
            options->haveKeys = true;
        } else if (tryOptions && option == "--screen") {
            options->screenFile = value;
        } else if (tryOptions && option == "--screen-attr") {
            options->screenAttrFile = value;
        } else if (tryOptions && option == "--text") {
            options->text = value;
        } else {
            *problem = "unknown option " + option;
            return false;
        }
    }
    return true;
}

// The end of a session that did not complete its task: the installer ended
// it, with a message of its own (a script error) or through its closing
// sequence, or the key script ran out.
int EndedByInstaller(const cvinf::SessionResult& result) {
    if (result.exitCode == machine::kExitKeysExhausted) {
        std::cerr << "cvinf: the key script ended while the screen waited for a key\n";
        return result.exitCode;
    }
    if (!result.message.empty())
        std::cout << result.message << "\n";
    return result.exitCode;
}

int RunCheck(const std::string& file) {
    cvinf::SessionRequest request;
    request.task = cvinf::Task::kCheck;
    request.scriptPath = file;
    cvinf::SessionResult result = cvinf::RunSession(std::move(request));
    if (!result.booted || !result.error.empty()) {
        std::cerr << "cvinf: " << result.error << "\n";
        return kExitTool;
    }
    if (!result.completed)
        return EndedByInstaller(result);
    std::cout << result.report;
    return 0;
}

int RunShowOrTry(bool isTry, const std::string& file, const std::string& screenName,
                 const Options& options) {
    cvinf::ScreenFormat format;
    if (!cvinf::ParseScreenFormat(options.format, &format)) {
        return Usage("unknown format " + options.format);
    }
    int index = ScreenIndexOf(screenName);
    if (index < 0)
        return Usage("the installer has no screen named " + screenName);

    cvinf::SessionRequest request;
    request.task = isTry ? cvinf::Task::kTry : cvinf::Task::kShow;
    request.scriptPath = file;
    request.screenIndex = index;
    request.variables = options.variables;
    request.initialText = options.text;
    if (isTry) {
        std::string error;
        if (options.haveKeys) {
            std::string script;
            if (!ReadWholeFile(options.keys, &script)) {
                std::cerr << "cvinf: cannot read " << options.keys << "\n";
                return kExitTool;
            }
            request.frontend = machine::MakeHeadlessFrontend(script, &error);
        } else {
            request.terminal = true;
        }
        if (options.haveKeys && !request.frontend) {
            std::cerr << "cvinf: " << error << "\n";
            return kExitTool;
        }
    }

    cvinf::SessionResult result = cvinf::RunSession(std::move(request));
    if (!result.booted || !result.error.empty()) {
        std::cerr << "cvinf: " << result.error << "\n";
        return kExitTool;
    }
    if (isTry) {
        if (!options.screenFile.empty() &&
            !WriteWholeFile(options.screenFile, machine::ScreenText())) {
            std::cerr << "cvinf: cannot write " << options.screenFile << "\n";
        }
        if (!options.screenAttrFile.empty() &&
            !WriteWholeFile(options.screenAttrFile, machine::ScreenAttributes())) {
            std::cerr << "cvinf: cannot write " << options.screenAttrFile << "\n";
        }
    }
    if (!result.completed)
        return EndedByInstaller(result);
    if (isTry) {
        std::cout << result.outcome << "\n";
    } else {
        std::cout << cvinf::RenderScreen(format);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage("");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "check") {
        if (argc != 3)
            return Usage("check takes one FILE");
        return RunCheck(argv[2]);
    }
    if (command == "try" && cvinf::IsCopyListTry(argc, argv))
        return cvinf::RunCopyListTry(argc, argv);
    if (command == "try" && cvinf::IsPromptTry(argc, argv))
        return cvinf::RunPromptTry(argc, argv);
    if (command == "show" || command == "try") {
        if (argc < 4)
            return Usage(command + " takes FILE and SCREEN");
        Options options;
        std::string problem;
        if (!ParseOptions(argc, argv, 4, command == "try", &options, &problem)) {
            return Usage(problem);
        }
        return RunShowOrTry(command == "try", argv[2], argv[3], options);
    }
    return Usage("unknown command " + command);
}
