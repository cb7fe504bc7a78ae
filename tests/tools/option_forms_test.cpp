// The one command line of cvsetup, cvinf and cvpack: each form of an option
// run against each program, with its exit code and the shape of what it
// prints (a usage error is one line ending in "; try '--help'", with the
// program's own exit code for usage errors: cvsetup 64, cvinf and cvpack 2).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "cvinf_run.h"

namespace {

namespace fs = std::filesystem;
using cvinf_run::Quote;

const std::string kDemo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo";

struct FormCase {
    const char* program;    // "cvsetup", "cvinf" or "cvpack"
    std::string arguments;  // as the shell reads them, run in the scratch directory
    int exitCode;
    // A usage error's whole standard error without "PROG: " and "; try
    // '--help'\n", or null when the run is no usage error.
    const char* usage;
    const char* madeFile = nullptr;  // a file the run must have written
};

cvinf_run::Run RunProgram(const fs::path& dir, const std::string& program,
                          const std::string& arguments) {
    cvinf_run::Run run;
    std::string command = "cd " + Quote(dir.string()) + " && " +
                          Quote(std::string(CVSETUP_BINARY_DIR) + "/" + program) + " " +
                          arguments + " > out 2> err < /dev/null";
    int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = cvinf_run::ReadFile(dir / "out");
    run.err = cvinf_run::ReadFile(dir / "err");
    return run;
}

TEST(OptionForms, EveryFormInEveryProgram) {
    fs::path dir = cvinf_run::Scratch("option-forms");
    fs::create_directories(dir / "c");
    fs::copy_file(kDemo + "/SETUP.INF", dir / "--s.inf");
    std::ofstream(dir / "DATA.TXT", std::ios::binary) << std::string(300, 'a');
    std::ofstream(dir / "-DASH.TXT", std::ios::binary) << "dash";
    const std::string inf = Quote(kDemo + "/SETUP.INF");
    const std::string layout =
        "layout " + inf + " " + Quote(kDemo + "/product") + " dist";
    // The installer started on an empty C: ends with exit 8 at once.
    const std::string run = "--start 'C:\\SETUP.EXE' --keys /dev/null --quiet";
    const FormCase cases[] = {
        // --opt value and --opt=value
        {"cvsetup", "--drive C:=c " + run, 8, nullptr},
        {"cvsetup", "--drive=C:=c --start='C:\\SETUP.EXE' --keys=/dev/null --quiet", 8, nullptr},
        {"cvinf", "show " + inf + " welcome --format attr", 0, nullptr},
        {"cvinf", "show " + inf + " welcome --format=attr", 0, nullptr},
        {"cvpack", layout + " --disk-size 1.44m --dry-run", 0, nullptr},
        {"cvpack", layout + " --disk-size=1.44m --dry-run", 0, nullptr},
        // options before the operands
        {"cvinf", "--format attr show " + inf + " welcome", 0, nullptr},
        {"cvpack", "--dry-run --disk-size 720k " + layout, 0, nullptr},
        {"cvsetup", "extra --quiet", 64, "unexpected argument \"extra\" (cvsetup takes options only)"},
        // a separate value that begins with "--" is the next option
        {"cvsetup", "--drive C:=c " + run + " --screen --quiet", 64, "--screen needs a value"},
        {"cvinf", "show " + inf + " --format --all", 2, "--format needs a value"},
        {"cvpack", layout + " --disk-size --dry-run", 2, "--disk-size needs a value"},
        // ... and is given joined
        {"cvsetup", "--drive C:=c " + run + " --screen=--x", 8, nullptr, "--x"},
        {"cvinf", "show " + inf + " welcome --set=LISTMORE=--x", 0, nullptr},
        {"cvpack", "pack --name=--X DATA.TXT D.TX$", 0, nullptr, "D.TX$"},
        // "--" ends the options
        {"cvsetup", "--drive C:=c " + run + " -- --help", 64,
         "unexpected argument \"--help\" (cvsetup takes options only)"},
        {"cvinf", "check -- --s.inf", 0, nullptr},
        {"cvpack", "pack -- -DASH.TXT -DASH.TX$", 0, nullptr, "-DASH.TX$"},
        // a short option lacking its value is named as it was typed
        {"cvinf", "new product -o", 2, "-o needs a value"},
        {"cvinf", "new product -o --name x", 2, "-o needs a value"},
        {"cvinf", "check " + inf + " -o x", 2, "check takes no -o"},
        {"cvpack", layout + " -v", 2, "layout: takes no -v"},
        // an empty value is named like a missing one
        {"cvinf", "new product --name=", 2, "new: --name needs a value"},
        {"cvinf", "new product -o ''", 2, "new: -o needs a value"},
        {"cvpack", layout + " --disk-size=", 2, "layout: --disk-size needs a value"},
        // no command, an unknown command
        {"cvinf", "", 2, "a command is needed: new, check, show or try"},
        {"cvpack", "", 2, "a command is needed: pack, expand, info or layout"},
        {"cvinf", "bogus", 2, "unknown command \"bogus\""},
        {"cvpack", "bogus", 2, "unknown command \"bogus\""},
        // unknown options, flags given a value
        {"cvsetup", "--bogus", 64, "unknown option \"--bogus\""},
        {"cvinf", "check " + inf + " --bogus", 2, "unknown option \"--bogus\""},
        {"cvpack", "pack --bogus DATA.TXT D.TX$", 2, "unknown option \"--bogus\""},
        {"cvsetup", "--quiet=yes", 64, "--quiet takes no value"},
        {"cvinf", "check --strict=yes " + inf, 2, "--strict takes no value"},
        {"cvpack", layout + " --dry-run=yes", 2, "--dry-run takes no value"},
        // a missing input file
        {"cvsetup", "--drive C:=c --keys absent", 64,
         "cannot read the key script absent: No such file or directory"},
        {"cvinf", "check absent", 2, "cannot read absent: No such file or directory"},
        {"cvpack", "pack absent D.TX$", 2, "cannot read absent: No such file or directory"},
        {"cvpack", "layout absent " + Quote(kDemo + "/product") + " dist", 2,
         "layout: cannot read absent: No such file or directory"},
        // a missing product tree
        {"cvinf", "new absent", 2, "new: absent: not a directory"},
        {"cvinf", "check " + inf + " --product absent", 2, "check --product: absent: not a directory"},
        {"cvpack", "layout " + inf + " absent dist", 2, "layout: absent: not a directory"},
        // --help and --version, before or after anything else
        {"cvsetup", "--help", 0, nullptr},
        {"cvinf", "check " + inf + " --help", 0, nullptr},
        {"cvpack", "pack DATA.TXT D.TX$ --help", 0, nullptr},
        // ... and over an operand or value that would be refused
        {"cvsetup", "extra --help", 0, nullptr},
        {"cvsetup", "--adapter=bogus --help", 0, nullptr},
        {"cvinf", "bogus --help", 0, nullptr},
        {"cvinf", "show " + inf + " welcome --format=bogus --help", 0, nullptr},
        {"cvpack", "bogus --help", 0, nullptr},
        {"cvpack", layout + " --disk-size=9 --help", 0, nullptr},
        {"cvsetup", "extra --version", 0, nullptr},
        {"cvsetup", "--version", 0, nullptr},
        {"cvinf", "--version", 0, nullptr},
        {"cvpack", "--version", 0, nullptr},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        fs::remove_all(dir / "dist");
        cvinf_run::Run result = RunProgram(dir, c.program, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        if (c.usage != nullptr) {
            EXPECT_EQ(result.err, std::string(c.program) + ": " + c.usage + "; try '--help'\n");
            EXPECT_EQ(result.out, "");
        }
        if (c.madeFile != nullptr) {
            EXPECT_TRUE(fs::exists(dir / c.madeFile));
        }
        if (c.arguments.find("--help") == 0 || c.arguments.find(" --help") != std::string::npos) {
            if (c.exitCode == 0) {
                EXPECT_EQ(result.out.rfind(std::string("usage: ") + c.program, 0), 0u);
            }
        }
        if (c.arguments == "--version") {
            EXPECT_EQ(result.out.rfind(std::string(c.program) + " ", 0), 0u);
            EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);
        }
    }
}

}  // namespace

namespace {

// Each program's help fits an 80-column terminal without wrapping.
TEST(OptionForms, EveryHelpFitsEightyColumns) {
    fs::path dir = cvinf_run::Scratch("help-width");
    for (const char* arguments : {"cvsetup --help", "cvinf --help", "cvpack --help",
                                  "cvpack layout --help"}) {
        SCOPED_TRACE(arguments);
        std::string program(arguments, std::strchr(arguments, ' '));
        cvinf_run::Run run = RunProgram(dir, program, std::strchr(arguments, ' ') + 1);
        EXPECT_EQ(run.exitCode, 0);
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 79u) << line;
    }
}

}  // namespace
