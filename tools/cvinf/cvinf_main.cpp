// cvinf: the script writer's tool. Checks a SETUP.INF as the installer reads
// it, shows one of its screens as the installer draws it, and tries a
// screen's menu, entry field or wait for Enter, in the terminal or with a key
// script.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <iostream>
#include <string>

#include "copy_list_try.h"
#include "inf/symbols.h"
#include "frontends/headless_frontend.h"
#include "launcher/command_line.h"
#include "launcher/launcher.h"
#include "launcher/options.h"
#include "nearest_name.h"
#include "new_script.h"
#include "machine/machine.h"
#include "product_check.h"
#include "prompt_try.h"
#include "screen_render.h"
#include "script_diagnostics.h"
#include "script_session.h"
#include "try_machine.h"

namespace {

// Parses the command line of cvinf and carries out one of its commands: new, check, show or try.
// main checks options and operands, then passes control to a Run function, whose result becomes
// the exit code. check, show and try on a screen fill a SessionRequest, hand it to RunSession and
// turn the SessionResult into output, while new and the two machine modes of try are done
// elsewhere. Results of a session are examined in a fixed order: first whether it booted, then
// whether it completed, then what it found. Reports go to standard output, problems and warnings
// to standard error.
constexpr int kExitUsage = 2;
constexpr int kExitTool = 1;

const char kTool[] = "cvinf";

// Some figures here repeat values held in code and have to change with them: the 75% is the
// comparison in RunCheck, and the 1.44m default is set in main.
const char kUsage[] =
    "usage: cvinf new PRODUCT [--name TEXT] [--dest PATH] [--disk-size SIZE]\n"
    "                 [-o FILE]\n"
    "       cvinf check FILE [--strict] [--product DIR] [--memory BYTES]\n"
    "       cvinf show FILE SCREEN [--format text|attr|ansi|html|svg]\n"
    "                  [--set NAME=VALUE]...\n"
    "       cvinf show FILE --all [--format text|html] [--set NAME=VALUE]...\n"
    "       cvinf try FILE SCREEN [--keys SCRIPT] [--screen F] [--screen-attr F]\n"
    "                 [--text TEXT] [--set NAME=VALUE]...\n"
    "       cvinf try FILE --prompt source --disk N [--file NAME] [--nonvital]\n"
    "                 [MACHINE]\n"
    "       cvinf try FILE --prompt dest --dest PATH [MACHINE]\n"
    "       cvinf try FILE --copy-list [--dest PATH] [MACHINE]\n"
    "       cvinf --help | --version\n"
    "\n"
    "new    writes a complete SETUP.INF for the product tree PRODUCT (the files\n"
    "       as installed) to FILE (default SETUP.INF in the current directory,\n"
    "       never over an existing one without -o, never inside PRODUCT): every\n"
    "       variable, list, menu and screen in the installer's order, plain texts\n"
    "       naming the product (--name, default the directory's name; at most 30\n"
    "       characters, no \" or braces), DEFAULTDEST from --dest (checked as the\n"
    "       directory question checks a typed path; default C:\\ and the\n"
    "       directory's name), a filestocopy row for every file, assigned to disks\n"
    "       of --disk-size (360k, 720k, 1.2m, 1.44m or bytes; default 1.44m) as\n"
    "       cvpack layout lays them out. Names that are not 8.3, names that\n"
    "       differ only in case, paths too long under DEFAULTDEST, two files the\n"
    "       installer could not tell apart on a disk and a file too large for any\n"
    "       disk are refused, each named, and nothing is written; directories\n"
    "       without files are noted. The script passes check --strict and\n"
    "       cvpack layout SETUP.INF PRODUCT DIST --disk-size SIZE lays it out.\n"
    "check  reads FILE exactly as the installer reads SETUP.INF. A script error\n"
    "       is printed on standard error as FILE:LINE: error: MESSAGE (the\n"
    "       installer's own message) with notes on what was expected there, and\n"
    "       cvinf exits with the installer's exit code. Otherwise it describes\n"
    "       what the script defines and names what the installer uses but the\n"
    "       script lacks; warnings (FILE:LINE: warning: ...) name what the\n"
    "       installer accepts but an author would not want. --product DIR lays\n"
    "       the rows out over the product tree DIR as cvpack layout would and\n"
    "       warns of a row it would refuse, of a missing LLUM.EXE or LSET.EXE\n"
    "       (which the hand-over batch files start) and of a product file that\n"
    "       every installation writes over. It reports the installer memory the\n"
    "       script's records take at start-up against the installer's budget\n"
    "       (--memory BYTES as cvsetup takes it; default 262144), warns above\n"
    "       75% and, above 100%, says the script will not fit and exits 10 as\n"
    "       the installer would (Not enough memory). --strict makes any warning\n"
    "       or anything missing exit 1.\n"
    "show   draws SCREEN (a name of the installer's screen table) as the\n"
    "       installer shows it and prints it (default --format text; svg is a\n"
    "       picture in the VGA colours for documentation, blinking text\n"
    "       underlined and noted); --all draws every screen of the script in\n"
    "       its order on one page. The variables the installer sets show\n"
    "       values from the script: DPATH its DEFAULTDEST, DISKNAME disk 1's\n"
    "       sdisks name, SFILE and DFILE the first file of filestocopy, DRIVE\n"
    "       A:; --set overrides them.\n"
    "try    shows SCREEN and runs what it offers: its menu (prints \"value N\"),\n"
    "       an entry field in its input box (prints \"path TEXT\"; it starts from\n"
    "       the value the installer proposes, DEFAULTDEST for directory, or from\n"
    "       --text), or a wait for Enter (prints \"enter\"). F1 opens its help.\n"
    "       Runs in the terminal, or headless with --keys (a key script as the\n"
    "       launcher reads it; - for standard input); --screen and --screen-attr\n"
    "       write the final screen.\n"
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
    "--set  gives a variable of the script a value for the preview.\n"
    "FILE   - reads the script from standard input. Options may stand before or\n"
    "       after the operands, as --opt VALUE or --opt=VALUE (a value that\n"
    "       begins with \"--\" must be joined: --text=--X); -- ends them.\n"
    "The script language: docs/setup-inf.md.\n"
    "\n"
    "Exit codes: 0 done; 1 cvinf could not do it (a file it cannot write, a\n"
    "script without the screen asked for), or with --strict a warning or\n"
    "something missing; 2 a usage error (an unknown option, a bad value, an\n"
    "input file - FILE, a key script - that is missing or cannot be read, a\n"
    "PRODUCT or --product DIR that is no directory);\n"
    "99 the key script ended while the screen waited for a key; any other code\n"
    "is the installer's own for the script error or fatal error it ended with\n"
    "(8, 10, 20, 30, 40, 255 ...).\n";

// A usage error: one line on standard error.
int Usage(const std::string& problem) {
    // The result is an exit code, so callers can end with "return Usage(...)".
    return command_line::UsageError(kTool, problem, kExitUsage);
}

// Compares without regard to case and gives the position in FixedScreenNames, which a
// SessionRequest takes as its screenIndex, or -1 for an unknown name.
int ScreenIndexOf(const std::string& name) {
    for (int i = 0; i < kFixedScreenCount; ++i) {
        if (strcasecmp(name.c_str(), FixedScreenNames[i]) == 0)
            return i;
    }
    return -1;
}

// The options of check, show and try on a screen; the disk prompt and file
// list modes of try add their own and the launcher's machine options.
const std::vector<command_line::OptionRule> kOptions = {
    {"--help", command_line::ValueKind::kNone, "-h"},
    {"--version", command_line::ValueKind::kNone, nullptr},
    {"--strict", command_line::ValueKind::kNone, nullptr},
    {"--all", command_line::ValueKind::kNone, nullptr},
    {"--format", command_line::ValueKind::kRequired, nullptr},
    {"--set", command_line::ValueKind::kRequired, nullptr},
    {"--keys", command_line::ValueKind::kRequired, nullptr},
    {"--screen", command_line::ValueKind::kRequired, nullptr},
    {"--screen-attr", command_line::ValueKind::kRequired, nullptr},
    {"--text", command_line::ValueKind::kRequired, nullptr},
    {"--name", command_line::ValueKind::kRequired, nullptr},
    {"--dest", command_line::ValueKind::kRequired, nullptr},
    {"--disk-size", command_line::ValueKind::kRequired, nullptr},
    {"--output", command_line::ValueKind::kRequired, "-o"},
    {"--product", command_line::ValueKind::kRequired, nullptr},
    {"--memory", command_line::ValueKind::kRequired, nullptr},
};

// The options a command takes, by name.
bool TakesOption(const std::string& command, const std::string& option) {
    // --help and --version are in no list because main answers them before it asks. The options of
    // try --prompt and try --copy-list are missing for the same reason: main branches off to those
    // modes first, and they check their own.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kTaken = {
        {"new", {"--name", "--dest", "--disk-size", "--output"}},
        {"check", {"--strict", "--product", "--memory"}},
        {"show", {"--all", "--format", "--set"}},
        {"try", {"--keys", "--screen", "--screen-attr", "--text", "--set"}},
    };
    for (const auto& [name, options] : kTaken) {
        if (name != command)
            continue;
        for (const std::string& taken : options) {
            if (taken == option)
                return true;
        }
    }
    // Reached for an option the command does not list, and also for a command that has no entry.
    return false;
}

// What show and try were asked for. haveKeys and haveText tell an option given with an empty value
// from one not given: "--text=" starts the field empty, while no --text leaves the installer's
// proposal.
struct Options {
    std::string format = "text";
    std::string keys;
    bool haveKeys = false;
    std::string screenFile;
    std::string screenAttrFile;
    std::string text;
    bool haveText = false;
    std::vector<std::pair<std::string, std::string>> variables;
};

// The options of show and try; false with a problem on error.
bool TakeOptions(const command_line::Parsed& parsed, Options* options, std::string* problem) {
    // When an option is repeated, the last value counts, except that --set collects its pairs in
    // the order typed. Options without a branch here, such as --all, are passed over, since main
    // reads them itself.
    for (const command_line::Option& option : parsed.options) {
        const std::string& value = option.value;
        if (option.name == "--set") {
            // The first equals sign divides name from value, so "A=B=C" sets A to "B=C" and "A="
            // sets A to nothing. "=B" has no name and is refused.
            size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                *problem = "--set takes NAME=VALUE";
                return false;
            }
            options->variables.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (option.name == "--format") {
            options->format = value;
        } else if (option.name == "--keys") {
            options->keys = value;
            options->haveKeys = true;
        } else if (option.name == "--screen") {
            options->screenFile = value;
        } else if (option.name == "--screen-attr") {
            options->screenAttrFile = value;
        } else if (option.name == "--text") {
            options->text = value;
            options->haveText = true;
        }
    }
    return true;
}

// The end of a session that did not complete its task: the installer ended
// it, with a message of its own (a script error) or through its closing
// sequence, or the key script ran out.
int EndedByInstaller(const std::string& file, const cvinf::SessionResult& result) {
    // Tested ahead of the message, because this code comes from the machine running out of keys
    // and not from the installer.
    if (result.exitCode == machine::kExitKeysExhausted) {
        std::cerr << "cvinf: the key script ended while the screen waited for a key\n";
        return result.exitCode;
    }
    // Without a message there is nothing to describe, and the exit code alone tells how the
    // installer ended.
    if (!result.message.empty())
        std::cerr << cvinf::DescribeFatal(cvinf::ShownName(file), result);
    return result.exitCode;
}

// The installer memory a script's records take at start-up is measured in a
// machine with room to spare and set against the budget the installer gets.
constexpr size_t kMeasuringBudget = size_t{64} << 20;
constexpr int kExitNoMemory = 10;  // the installer's "Not enough memory"

// Writes a number with a comma between groups of three digits.
std::string Thousands(size_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. 262144 has three
        // left at i = 3 and becomes "262,144"; the test on i keeps a number such as 144 from
        // starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Reads the script in a session, adds a memory line to its report and prints report and warnings.
// A script that does not fit decides the exit code before the product tree or --strict is
// considered.
int RunCheck(const std::string& file, bool strict, const std::string& product, size_t budget) {
    cvinf::SessionRequest request;
    request.task = cvinf::Task::kCheck;
    request.scriptPath = file;
    request.shownName = cvinf::ShownName(file);
    // At least the measuring budget is used, so a script too large for the real budget can still
    // be read to its end and measured. A larger --memory is taken as it is.
    request.memoryBudget = std::max(budget, kMeasuringBudget);
    cvinf::SessionResult result = cvinf::RunSession(std::move(request));
    // Comes before the test of completed: when the machine did not boot, or cvinf itself met an
    // error, the installer has no ending to report.
    if (!result.booted || !result.error.empty()) {
        std::cerr << "cvinf: " << result.error << "\n";
        return kExitTool;
    }
    if (!result.completed)
        return EndedByInstaller(file, result);
    // Whole percents, rounded up: "75%" is never printed for 75.2%.
    size_t percent = (result.memoryAtStart * 100 + budget - 1) / budget;
    // The division rounds up because budget - 1 is added first. With a budget of 262144, 196608
    // bytes give 75 and 196609 bytes give 76.
    std::string memory = Thousands(result.memoryAtStart) + " bytes of installer memory at " +
                         "start-up, " + std::to_string(percent) + "% of the budget of " +
                         Thousands(budget) + " bytes";
    // After the summary line, before what the script lacks (which ends the
    // report).
    size_t summary = result.report.rfind("\ndefines ");
    // The match begins at the newline before "defines", so the search for the end of that line
    // starts one character later; otherwise it would find the same newline again.
    size_t end = summary == std::string::npos ? std::string::npos
                                              : result.report.find('\n', summary + 1);
    // Without a summary line the memory line goes to the end of the report.
    size_t at = end == std::string::npos ? result.report.size() : end + 1;
    result.report.insert(at, "memory: the script's records take " + memory + "\n");
    std::string shown = cvinf::ShownName(file);
    bool fits = result.memoryAtStart <= budget;
    // The error joins the warnings so that it is printed with them on standard error, after the
    // report.
    if (!fits) {
        result.warnings += shown + ": error: the script will not fit: its records take " + memory +
                           "; the installer ends with exit code 10 (Not enough memory)\n";
    } else if (result.memoryAtStart * 4 > budget * 3) {
        // The comparison multiplies both sides instead of using the rounded percentage. With a
        // budget of 262144, exactly 196608 bytes bring no warning, and one byte more does.
        result.warnings += shown + ": warning: the script's records take " + memory +
                           "; little is left for the installation (--memory, or fewer rows "
                           "and screen lines)\n";
    }
    std::cout << result.report;
    std::cerr << result.warnings;
    // Leaves with the installer's own code, whether or not --strict was given.
    if (!fits)
        return kExitNoMemory;
    // An empty product means that --product was not given.
    if (!product.empty()) {
        // The script is read once more, as cvpack layout reads it.
        std::string productWarnings =
            cvinf::ProductWarnings(cvinf::ShownName(file), file, product);
        // The earlier warnings are already out, so these are printed on their own. They are still
        // appended to the rest, because --strict looks at the whole.
        std::cerr << productWarnings;
        result.warnings += productWarnings;
    }
    // The report's wording is what is tested here: a changed "nothing missing" line in the
    // session's report would make complete scripts count as incomplete.
    bool missing = result.report.find("\nnothing missing\n") == std::string::npos;
    // Without --strict, warnings and missing parts are printed but the result stays 0.
    if (strict && (missing || !result.warnings.empty()))
        return kExitTool;
    return 0;
}

// Draws the script's screens in one session and joins them into one page. Of the formats
// ParseScreenFormat knows, just text and html are accepted.
int RunShowAll(const std::string& file, const Options& options) {
    cvinf::ScreenFormat format;
    if (!cvinf::ParseScreenFormat(options.format, &format) ||
        (format != cvinf::ScreenFormat::kHtml && format != cvinf::ScreenFormat::kText)) {
        return Usage("show --all takes --format text or html");
    }
    // InputProblem gives an empty string when the input can be used, and otherwise the text of the
    // usage error.
    if (std::string input = command_line::InputProblem(file); !input.empty())
        return Usage(input);
    cvinf::SessionRequest request;
    request.task = cvinf::Task::kShowAll;
    request.scriptPath = file;
    request.variables = options.variables;
    // For a html page the session is asked for kHtmlScreen, the form of a single screen, while
    // RenderAllScreens below still gets kHtml for the page as a whole.
    request.format =
        static_cast<int>(format == cvinf::ScreenFormat::kHtml ? cvinf::ScreenFormat::kHtmlScreen
                                                              : cvinf::ScreenFormat::kText);
    cvinf::SessionResult result = cvinf::RunSession(std::move(request));
    if (!result.booted || !result.error.empty()) {
        std::cerr << "cvinf: " << result.error << "\n";
        return kExitTool;
    }
    if (!result.completed)
        return EndedByInstaller(file, result);
    std::cout << cvinf::RenderAllScreens(cvinf::ShownName(file), result.screens, format);
    return 0;
}

// Shows one screen, or shows it and runs what it offers. The format, the screen name and the input
// are checked before a session starts, so a mistake in the command is reported without booting a
// machine. For try the format is still the default "text", as that command takes no --format.
int RunShowOrTry(bool isTry, const std::string& file, const std::string& screenName,
                 const Options& options) {
    cvinf::ScreenFormat format;
    if (!cvinf::ParseScreenFormat(options.format, &format)) {
        return Usage("unknown format " + options.format);
    }
    int index = ScreenIndexOf(screenName);
    // The message proposes a similar name, chosen from the whole screen table.
    if (index < 0)
        return Usage("the installer has no screen named " + screenName +
                     cvinf::DidYouMean(screenName, std::vector<std::string>(
                                                       FixedScreenNames,
                                                       FixedScreenNames + kFixedScreenCount)));
    if (std::string input = command_line::InputProblem(file); !input.empty())
        return Usage(input);

    cvinf::SessionRequest request;
    request.task = isTry ? cvinf::Task::kTry : cvinf::Task::kShow;
    request.scriptPath = file;
    request.screenIndex = index;
    request.variables = options.variables;
    request.initialText = options.text;
    // Passed along separately because an empty initial text may be meant.
    request.haveInitialText = options.haveText;
    // A show session gets neither a frontend nor a terminal, since it waits for no input.
    if (isTry) {
        std::string error;
        if (options.haveKeys) {
            std::string script;
            // A key script that InputProblem objects to is a usage error and exits 2; one that
            // then fails to be read exits 1.
            if (std::string problem = command_line::InputProblem(options.keys); !problem.empty())
                return Usage(problem);
            if (!cvinf::ReadWhole(options.keys, &script)) {
                std::cerr << "cvinf: cannot read " << options.keys << "\n";
                return kExitTool;
            }
            // A key script that cannot be understood gives no frontend and leaves the reason in
            // error, which is looked at below.
            request.frontend = machine::MakeHeadlessFrontend(script, &error);
        } else {
            request.terminal = true;
        }
        // haveKeys is part of the test because a run in the terminal has no frontend here either.
        if (options.haveKeys && !request.frontend) {
            std::cerr << "cvinf: " << error << "\n";
            return kExitTool;
        }
    }

    // The request is moved, the frontend with it, so nothing below may use it again.
    cvinf::SessionResult result = cvinf::RunSession(std::move(request));
    if (!result.booted || !result.error.empty()) {
        std::cerr << "cvinf: " << result.error << "\n";
        return kExitTool;
    }
    if (isTry) {
        // The screen files are written before completed is tested, so a session that the installer
        // ended, or that ran out of keys, also leaves its final screen.
        if (!options.screenFile.empty() &&
            !cvinf::WriteWhole(options.screenFile, machine::ScreenText())) {
            std::cerr << "cvinf: cannot write " << options.screenFile << "\n";
        }
        if (!options.screenAttrFile.empty() &&
            !cvinf::WriteWhole(options.screenAttrFile, machine::ScreenAttributes())) {
            std::cerr << "cvinf: cannot write " << options.screenAttrFile << "\n";
        }
    }
    if (!result.completed)
        return EndedByInstaller(file, result);
    if (isTry) {
        // For try the session has already put its result into words, such as "enter".
        std::cout << result.outcome << "\n";
    } else {
        // Only the format is passed: the picture is taken from the machine's screen as the session
        // left it, so this has to follow RunSession.
        std::cout << cvinf::RenderScreen(format);
    }
    return 0;
}

// A disk prompt or the file list tried, on the machine its options build.
int RunTryMode(const command_line::Parsed& parsed) {
    // The command word counts as an operand, so "try FILE" has two and the file is operands[1].
    const std::vector<std::string>& operands = parsed.operands;
    // With both mode options present this picks the file list, and RunCopyListTry then refuses
    // --prompt.
    bool copyList = parsed.Has("--copy-list");
    const char* mode = copyList ? "try --copy-list" : "try --prompt";
    if (operands.size() != 2)
        return Usage(std::string(mode) + " takes one FILE");
    if (std::string problem = command_line::InputProblem(operands[1]); !problem.empty())
        return Usage(problem);
    return copyList ? cvinf::RunCopyListTry(operands[1], parsed)
                    : cvinf::RunPromptTry(operands[1], parsed);
}

}  // namespace

// Settles the command line in stages. Parsing knows the options of all commands together, help and
// version are answered next, the machine modes of try branch off, and then the options are held
// against the command's own list. Operands are counted after that, command by command, and show
// and try share the last part.
int main(int argc, char** argv) {
    // One table for every command; each says below which options it takes.
    static const std::vector<command_line::OptionRule> kAllOptions =
        command_line::Join({&kOptions, &cvinf::PromptOptionSpecs(),
                            &cvinf::CopyListOptionSpecs(), &launcher::OptionRules()});
    command_line::Parsed parsed;
    std::string problem;
    // Starts at argument 1, behind the program's name. An option that is in none of the tables
    // fails here, whatever the command.
    if (!command_line::Parse(argc, argv, 1, kAllOptions, &parsed, &problem))
        return Usage(problem);
    // Comes before the checks on the command, so help is given even beside an unknown command or a
    // wrong number of operands.
    if (parsed.Has("--help") || (!parsed.operands.empty() && parsed.operands[0] == "help")) {
        std::cout << kUsage;
        return 0;
    }
    if (parsed.Has("--version")) {
        std::cout << kTool << " " << launcher::kVersion << "\n";
        return 0;
    }
    if (parsed.operands.empty())
        return Usage("a command is needed: new, check, show or try");
    const std::string command = parsed.operands[0];
    if (command != "new" && command != "check" && command != "show" && command != "try")
        return Usage("unknown command \"" + command + "\"");
    // Has to come before the loop below, which would refuse the machine options that these modes
    // accept.
    if (command == "try" && (parsed.Has("--prompt") || parsed.Has("--copy-list")))
        return RunTryMode(parsed);
    for (const command_line::Option& option : parsed.options) {
        // An option can be known to the parser and still not belong to the command, as --strict
        // with show. The message repeats it as it was typed, so -o is not reported as --output.
        if (!TakesOption(command, option.name))
            return Usage(command + " takes no " + option.typed);
    }
    const std::vector<std::string>& operands = parsed.operands;
    if (command == "new") {
        if (operands.size() != 2)
            return Usage("new takes one PRODUCT");
        cvinf::NewRequest request;
        request.product = operands[1];
        request.name = parsed.Value("--name");
        request.destination = parsed.Value("--dest");
        // The default is given here because the other options of new are passed on empty when
        // absent.
        request.diskSize = parsed.Value("--disk-size", "1.44m");
        request.output = parsed.Value("--output");
        // Every option of new takes a value; "--name=" gives none.
        for (const command_line::Option& option : parsed.options) {
            // In the request an empty value looks the same as an option that was not given, so it
            // is refused while the two can still be told apart.
            if (option.value.empty())
                return Usage("new: " + option.typed + " needs a value");
        }
        return cvinf::RunNew(request);
    }
    if (command == "check") {
        if (operands.size() != 2)
            return Usage("check takes one FILE");
        if (std::string input = command_line::InputProblem(operands[1]); !input.empty())
            return Usage(input);
        // The product check reads the script a second time, and standard input can be read through
        // only once.
        if (parsed.Has("--product") && operands[1] == "-")
            return Usage("check --product reads the script from a file, not -");
        if (parsed.Has("--product")) {
            // A product tree that is not there is a usage error, as in new
            // and cvpack layout.
            const std::string product = parsed.Value("--product");
            // With an error code the test does not throw; a path that cannot be examined counts as
            // no directory.
            std::error_code ec;
            if (!std::filesystem::is_directory(product, ec))
                return Usage("check --product: " + product + ": not a directory");
        }
        // Without --memory the budget is the one a default machine configuration has.
        size_t budget = machine::Config{}.memoryBudget;
        if (parsed.Has("--memory")) {
            launcher::Options machineOptions;
            // The value goes through the launcher's own option handling, so --memory accepts here
            // what it accepts there, and a bad value brings the launcher's message.
            command_line::Option memory{"--memory", parsed.Value("--memory"), true, "--memory"};
            if (!launcher::TakeOption(memory, &machineOptions, &problem))
                return Usage(problem);
            budget = machineOptions.config.memoryBudget;
        }
        // Value gives an empty string when --product is absent, which RunCheck takes as no product
        // tree.
        return RunCheck(operands[1], parsed.Has("--strict"), parsed.Value("--product"), budget);
    }
    // Only show and try get this far, as new and check have returned above.
    Options options;
    if (!TakeOptions(parsed, &options, &problem))
        return Usage(problem);
    // Handled before the operand count below, because --all replaces the SCREEN operand: two
    // operands here, three there.
    if (command == "show" && parsed.Has("--all")) {
        if (operands.size() != 2)
            return Usage("show --all takes one FILE");
        return RunShowAll(operands[1], options);
    }
    // The three are the command word, FILE and SCREEN.
    if (operands.size() != 3)
        return Usage(command + " takes FILE and SCREEN");
    return RunShowOrTry(command == "try", operands[1], operands[2], options);
}
