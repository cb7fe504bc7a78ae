// cvpack: packs files into the installer's compressed containers, expands
// them again exactly as the installer does, shows containers' headers and
// lays a product out on distribution disks. Packing runs on the host;
// expanding and reading headers run the installer's own container code
// inside a virtual DOS machine (scratch_machine.h). Every check that can
// refuse a command (names that are not 8.3, IN and OUT the same file, links
// leading out of a tree, two sources for one output name) is made before
// anything is written. This file holds the command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "expand.h"
#include "info.h"
#include "launcher/command_line.h"
#include "layout.h"
#include "pack.h"
#include "report.h"
#include "trees.h"

#ifndef CVSETUP_VERSION
// Fallback for a build that passes no version: --version then prints "cvpack unknown" and still
// exits with success.
#define CVSETUP_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace cvpack {
namespace {

// RunCvpack prints the layout usage straight after this text, so the last line must keep its
// newline and the continuation lines their indentation for the two to read as one list.
const char kUsage[] =
    "usage: cvpack pack [--kwaj|--sz] [--name[=NAME]] [--ext[=EXT]] [--length] [-r]\n"
    "                   [-v] IN OUT\n"
    "       cvpack expand [-r] [-v] IN OUT\n"
    "       cvpack info [-v] IN...\n"
    "       cvpack --help | --version\n";

// The leading blank line separates this text from the usage blocks printed before it. Several
// rules stated here are enforced in ParseCommandLine and RunCvpack (the fields implying --kwaj, no
// - with -r, a missing IN being a usage error), so a change there has to be matched here.
const char kHelp[] =
    "\n"
    "pack     compresses IN into OUT with the installer's LZSS coding, reading\n"
    "         and writing in pieces (memory stays small whatever IN's size). A\n"
    "         file of 2147483648 bytes or more is refused before anything is\n"
    "         written: the installer's expanded length and expander are 32-bit.\n"
    "         --sz      the \"SZ \" container (the default): magic and expanded\n"
    "                   length.\n"
    "         --kwaj    the KWAJ container, with the optional fields asked for:\n"
    "         --length  the expanded length (the installer checks it);\n"
    "         --name    the name before compression (IN's base name, or NAME);\n"
    "         --ext     the extension before compression (IN's, or EXT; the\n"
    "                   installer restores it when it copies FOO.EX$ as FOO.EX$).\n"
    "         --length, --name and --ext imply --kwaj. NAME and EXT are given\n"
    "         as --name=NAME and --ext=EXT.\n"
    "expand   expands IN into OUT as the installer does; a file that carries\n"
    "         neither header is copied unchanged. A damaged container is\n"
    "         reported with the installer's result code, and OUT is not written.\n"
    "info     shows the container kind and the header fields of each IN, and\n"
    "         decodes its stream (writing nothing) to check it against the\n"
    "         length the header states.\n"
    "-r       IN and OUT are directories: the whole tree is packed or expanded.\n"
    "         pack writes each file under the packed name the installer looks\n"
    "         for (SETUP.EXE as SETUP.EX$, README as README.$, A.B as A.B$),\n"
    "         names in upper case; SETUP.INF is copied plain under its own\n"
    "         name (the installer reads the script plain). expand writes each\n"
    "         file under the name its header stores the extension of, or with\n"
    "         the '$' of a packed name taken off where that is unambiguous\n"
    "         (README.$ -> README, A.B$ -> A.B); other names are kept. Paths\n"
    "         are built from the names as listed; a link is followed only when\n"
    "         it leads to a file or directory inside IN.\n"
    "-v       prints the sizes and the ratio of each file on standard error.\n"
    "\n"
    "IN may be - for standard input and OUT - for standard output (not with\n"
    "-r). An OUT that is a device or a FIFO is written directly. Every name\n"
    "written (OUT, each file of a tree, a stored name or extension) must be an\n"
    "8.3 name the installer can see (name characters only, no device name\n"
    "such as AUX.TXT or NUL); a command that would break that, write a file\n"
    "over its own input, lead out of a tree or give two files one name is\n"
    "refused before anything is written. Options may come before or after\n"
    "the operands; -- ends them; a value that begins with \"--\" must be\n"
    "joined (--plain=--X).\n"
    "\n"
    "Exit code: 0 done; 1 a file could not be packed or expanded, a command\n"
    "was refused (nothing written), or info found a broken container;\n"
    "2 a usage error (an unknown option, a bad value, an input file that is\n"
    "missing or cannot be read).\n";

// What ParseCommandLine hands to RunCvpack for pack, expand and info. The values can be relied on
// only when ParseCommandLine returned "" and neither help nor version is set, because those two
// end its checks early.
struct CommandLine {
    std::string command;
    PackOptions options;
    // The operands after the command word: "pack A B" gives command "pack" and operands A and B.
    std::vector<std::string> operands;
    bool help = false;
    bool version = false;
};

// Every option of pack, expand and info; layout adds its own.
const std::vector<command_line::OptionRule> kOptions = {
    {"--help", command_line::ValueKind::kNone, "-h"},
    {"--version", command_line::ValueKind::kNone, nullptr},
    {"-r", command_line::ValueKind::kNone, nullptr},
    {"--verbose", command_line::ValueKind::kNone, "-v"},
    {"--kwaj", command_line::ValueKind::kNone, nullptr},
    {"--sz", command_line::ValueKind::kNone, nullptr},
    {"--length", command_line::ValueKind::kNone, nullptr},
    {"--name", command_line::ValueKind::kJoined, nullptr},
    {"--ext", command_line::ValueKind::kJoined, nullptr},
};

// The command and its options from the parsed command line. "" or the
// usage error.
std::string ParseCommandLine(const command_line::Parsed& parsed, CommandLine* line) {
    // With no operands the command stays empty. That is not refused yet, since "cvpack --help"
    // needs no command.
    if (!parsed.operands.empty()) {
        line->command = parsed.operands.front();
        line->operands.assign(parsed.operands.begin() + 1, parsed.operands.end());
    }
    // Options that only pack accepts, in the order given. They are collected here and judged after
    // the loop, so that a request for help or an unknown command is answered first.
    std::vector<std::string> packOnly;
    for (const command_line::Option& option : parsed.options) {
        const std::string& name = option.name;
        // "--name=" is refused here because only the value string is kept below: an empty
        // nameValue has to mean a bare --name, which takes the name from IN.
        if ((name == "--name" || name == "--ext") && option.hasValue && option.value.empty()) {
            return name + "= needs a value (or give " + name + " alone)";
        }
        // The comparisons use the long names from kOptions, so they depend on the parser reporting
        // an alias such as -v as --verbose.
        if (name == "--help") {
            line->help = true;
        } else if (name == "--version") {
            line->version = true;
        } else if (name == "-r") {
            line->options.recursive = true;
        } else if (name == "--verbose") {
            line->options.verbose = true;
        } else if (name == "--kwaj") {
            line->options.kwaj = true;
            packOnly.push_back(name);
        } else if (name == "--sz") {
            line->options.sz = true;
            packOnly.push_back(name);
        } else if (name == "--length") {
            line->options.length = true;
            packOnly.push_back(name);
        } else if (name == "--name") {
            line->options.name = true;
            line->options.nameValue = option.value;
            packOnly.push_back(name);
        } else if (name == "--ext") {
            line->options.ext = true;
            line->options.extValue = option.value;
            packOnly.push_back(name);
        } else {
            // The parser accepts the options of all commands in one pass. A name that reaches this
            // branch is therefore known but absent from kOptions, which leaves layout's own.
            return "option \"" + name + "\" belongs to layout";
        }
    }
    // Help and version need neither a command nor operands, so they leave before those checks. The
    // errors returned inside the loop still come first.
    if (line->help || line->version) {
        return "";
    }
    if (line->command.empty()) {
        return "a command is needed: pack, expand, info or layout";
    }
    const std::string& command = line->command;
    if (command != "pack" && command != "expand" && command != "info") {
        return "unknown command \"" + command + "\"";
    }
    // The first offending option is the one named: "info --sz --length X" complains about --sz.
    if (command != "pack" && !packOnly.empty()) {
        return "option \"" + packOnly.front() + "\" belongs to pack";
    }
    PackOptions& options = line->options;
    if (command == "info" && options.recursive) {
        return "info takes files, not -r";
    }
    bool fields = options.length || options.name || options.ext;
    // A conflict is refused instead of letting one option win, so "--sz --length" is an error
    // although --length alone would select KWAJ.
    if (options.sz && (options.kwaj || fields)) {
        return "--sz carries no optional fields; use --kwaj";
    }
    // Asking for a field selects the container that can hold it: "pack --length IN OUT" goes on as
    // if --kwaj had been given.
    if (fields) {
        options.kwaj = true;
    }
    // Empty values were refused in the loop, so a non-empty string here means NAME or EXT was
    // typed. One fixed name cannot fit every file of a tree, while the bare options take each
    // file's own.
    if (options.recursive && (!options.nameValue.empty() || !options.extValue.empty())) {
        return "--name=NAME and --ext=EXT name one file; with -r use --name, --ext";
    }
    // Only the lengths are checked here, in bytes: SETUP (5) and EXE (3) pass, an extension HTML
    // (4) is refused.
    if (options.nameValue.size() > 8 || options.extValue.size() > 3) {
        return "a stored name has up to 8 characters, an extension up to 3";
    }
    // RunCvpack indexes operands[0], and for pack and expand operands[1], without looking at the
    // size again. These counts are what make that valid.
    if (command == "info") {
        if (line->operands.empty()) {
            return "info takes one IN or more";
        }
    } else if (line->operands.size() != 2) {
        return command + " takes IN and OUT";
    }
    return "";
}

// Parses once with the options of all commands, sends layout to its own handler, then validates
// the rest and checks each IN before calling the function that does the work. The return value
// becomes the process exit code.
int RunCvpack(int argc, char** argv) {
    // Built on the first call, when kOptions, a namespace-scope object of this file, has already
    // been constructed.
    static const std::vector<command_line::OptionRule> kAllOptions =
        command_line::Join({&kOptions, &LayoutOptionSpecs()});
    command_line::Parsed parsed;
    std::string problem;
    if (!command_line::Parse(argc, argv, 1, kAllOptions, &parsed, &problem)) {
        return UsageError(problem);
    }
    // Tested before the layout dispatch, so "layout --version" works too. When both are given,
    // --help wins.
    if (parsed.Has("--version") && !parsed.Has("--help")) {
        std::printf("cvpack %s\n", CVSETUP_VERSION);
        return kExitOk;
    }
    // Layout has to branch off before ParseCommandLine, which would refuse its options and its
    // command word. The word is removed so that RunLayout sees only its own operands.
    if (!parsed.operands.empty() && parsed.operands.front() == "layout") {
        parsed.operands.erase(parsed.operands.begin());
        return RunLayout(parsed);
    }
    CommandLine line;
    // The word "help" acts like --help. It bypasses ParseCommandLine, which would reject it as an
    // unknown command, so further operands are ignored.
    if (!parsed.operands.empty() && parsed.operands.front() == "help") {
        line.help = true;
    } else if (std::string error = ParseCommandLine(parsed, &line); !error.empty()) {
        return UsageError(error);
    }
    if (line.help) {
        std::fputs(kUsage, stdout);
        std::fputs(cvpack::kLayoutUsage, stdout);
        std::fputs(kHelp, stdout);
        std::fputs(cvpack::kLayoutHelp, stdout);
        return kExitOk;
    }
    if (line.version) {
        std::printf("cvpack %s\n", CVSETUP_VERSION);
        return kExitOk;
    }
    const PackOptions& options = line.options;
    // Selects the filesystem overloads that do not throw. The code itself is not read: a failed
    // query returns false and ends in the "not a directory" or "not a file" message.
    std::error_code ec;
    // Info checks all its operands, pack and expand only the first, since their second is OUT and
    // need not exist yet.
    for (const std::string& in :
         line.command == "info" ? line.operands : std::vector<std::string>{line.operands[0]}) {
        // Standard input has no path to test, so the file checks are skipped for it.
        if (in == "-") {
            if (options.recursive) {
                return UsageError("-r takes directories, not standard input");
            }
            continue;
        }
        // A missing or unreadable IN is a usage error, as in cvinf and cvsetup.
        if (options.recursive) {
            if (!fs::is_directory(in, ec)) {
                return UsageError(in + ": not a directory");
            }
        } else if (std::string input = command_line::InputProblem(in); !input.empty()) {
            return UsageError(input);
        } else if (!fs::is_regular_file(in, ec)) {
            // Reached when InputProblem found nothing to report but IN is, for example, a
            // directory given without -r. A symbolic link to a regular file passes, because the
            // test follows links.
            return UsageError(in + ": not a file");
        }
    }
    // Must return before operands[1] is read below, as info may have a single operand.
    if (line.command == "info") {
        return Info(line.operands);
    }
    const std::string& in = line.operands[0];
    const std::string& out = line.operands[1];
    if (options.recursive && out == "-") {
        return UsageError("-r writes a directory, not standard output");
    }
    if (line.command == "pack") {
        return options.recursive ? PackTree(in, out, options) : PackFile(in, out, options);
    }
    // Only expand is left here: ParseCommandLine admits three commands, and info and pack have
    // returned. Of the options, expanding needs just verbose, the container choices having been
    // refused for it.
    return options.recursive ? ExpandTree(in, out, options.verbose)
                             : ExpandFile(in, out, options.verbose);
}

}  // namespace
}  // namespace cvpack

int main(int argc, char** argv) {
    return cvpack::RunCvpack(argc, argv);
}
