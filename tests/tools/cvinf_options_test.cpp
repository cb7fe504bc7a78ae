// cvinf's command-line conventions: --opt=value and --opt value, options
// before or after the operands, -- ending the options, --version, one-line
// usage errors, the exit codes in --help; and cmake --install.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cvinf_run.h"

namespace {

namespace fs = std::filesystem;
using cvinf_run::Cvinf;
using cvinf_run::FirstLine;
using cvinf_run::Quote;

// Unquoted, so each use in a command line must go through Quote. The tests only read this script.
const std::string kDemo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF";

// The first run, in the plainest form, sets the output that the other spellings must reproduce
// exactly. It is an ASSERT because comparing against a failed run would prove nothing.
TEST(CvinfOptions, OptionFormsGiveTheSameResult) {
    auto dir = cvinf_run::Scratch("options-forms");
    const std::string demo = Quote(kDemo);
    cvinf_run::Run reference = Cvinf(dir, "show " + demo + " welcome --format attr");
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    const std::string forms[] = {
        "show " + demo + " welcome --format=attr",    "show --format attr " + demo + " welcome",
        "--format=attr show " + demo + " welcome",    "show " + demo + " --format attr welcome",
        "show --format attr -- " + demo + " welcome",
    };
    for (const std::string& form : forms) {
        cvinf_run::Run run = Cvinf(dir, form);
        EXPECT_EQ(run.exitCode, 0) << form << "\n" << run.err;
        EXPECT_EQ(run.out, reference.out) << form;
    }
}

TEST(CvinfOptions, DoubleDashEndsTheOptions) {
    // A script whose name begins with "--" is an operand after "--".
    auto dir = cvinf_run::Scratch("options-dashdash");
    std::ofstream(dir / "--strict", std::ios::binary) << "[screen header]\n{lin}\n";
    cvinf_run::Run run = Cvinf(dir, "check -- --strict");
    // 10 is the code for an error in the script. Had --strict been read as an option, FILE would
    // be lacking and the code would be 2.
    EXPECT_EQ(run.exitCode, 10) << run.err;
    EXPECT_EQ(FirstLine(run.err), "--strict:2: error: Error in .INF, [screen header], line 2.");
}

// Arguments and the line they must produce. The line is held without its newline, which the
// comparison adds.
struct UsageCase {
    const char* arguments;
    const char* line;
};

TEST(CvinfOptions, AUsageErrorIsOneLine) {
    auto dir = cvinf_run::Scratch("options-usage");
    // The test creates none of the files X, A, B, K or P. The usage error must therefore come
    // before any attempt to open one, or a message about a missing file would appear instead.
    const UsageCase cases[] = {
        {"", "cvinf: a command is needed: new, check, show or try; try '--help'"},
        {"lint X", "cvinf: unknown command \"lint\"; try '--help'"},
        {"check X --bogus", "cvinf: unknown option \"--bogus\"; try '--help'"},
        {"check X --keys K", "cvinf: check takes no --keys; try '--help'"},
        {"check --strict=yes X", "cvinf: --strict takes no value; try '--help'"},
        {"show X welcome --format", "cvinf: --format needs a value; try '--help'"},
        {"check A B", "cvinf: check takes one FILE; try '--help'"},
        {"new", "cvinf: new takes one PRODUCT; try '--help'"},
        {"new P --strict", "cvinf: new takes no --strict; try '--help'"},
        {"show X", "cvinf: show takes FILE and SCREEN; try '--help'"},
        {"show X --all --format ansi",
         "cvinf: show --all takes --format text or html; try '--help'"},
    };
    for (const UsageCase& c : cases) {
        cvinf_run::Run run = Cvinf(dir, c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        // Compared whole and not searched, so a second line or an added usage text fails the test.
        // Standard output must stay empty as well.
        EXPECT_EQ(run.err, std::string(c.line) + "\n") << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

TEST(CvinfOptions, TheDiskPromptAndFileListModesAlsoGiveOneLine) {
    auto dir = cvinf_run::Scratch("options-usage-modes");
    // The strings begin with a space because they are appended directly to the quoted path of the
    // demo script.
    const UsageCase cases[] = {
        {" --prompt sideways", "cvinf: --prompt takes source or dest; try '--help'"},
        {" --copy-list --bogus", "cvinf: unknown option \"--bogus\"; try '--help'"},
        // The launcher's options that no try mode uses are refused, not passed over.
        {" --copy-list --rollback",
         "cvinf: --help, --version, --demo, --keep, --quiet, --record, --journal, --fault, "
         "--rollback, --rollback-dir, --recover, --stop-after-change and --last-screen are the "
         "launcher's own; try '--help'"},
        {" --prompt source --disk 1 --last-screen S",
         "cvinf: --help, --version, --demo, --keep, --quiet, --record, --journal, --fault, "
         "--rollback, --rollback-dir, --recover, --stop-after-change and --last-screen are the "
         "launcher's own; try '--help'"},
        {" --prompt source --disk 1 --strict", "cvinf: try --prompt takes no --strict; try '--help'"},
    };
    for (const UsageCase& c : cases) {
        cvinf_run::Run run = Cvinf(dir, "try " + Quote(kDemo) + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_EQ(run.err, std::string(c.line) + "\n") << c.arguments;
    }
}

TEST(CvinfOptions, HelpListsTheExitCodesAndVersionPrintsOneLine) {
    auto dir = cvinf_run::Scratch("options-help");
    // The last form leaves out the FILE that check needs: asking for help comes before counting
    // operands.
    for (const char* help : {"--help", "-h", "help", "check --help"}) {
        cvinf_run::Run run = Cvinf(dir, help);
        EXPECT_EQ(run.exitCode, 0) << help;
        // rfind with position 0 can match only at the start, so this tests a prefix without
        // searching the rest.
        EXPECT_EQ(run.out.rfind("usage: cvinf new PRODUCT", 0), 0u) << help;
        EXPECT_NE(run.out.find("\nExit codes: 0 done;"), std::string::npos) << help;
        EXPECT_NE(run.out.find("docs/setup-inf.md"), std::string::npos) << help;
    }
    cvinf_run::Run version = Cvinf(dir, "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("cvinf ", 0), 0u);
    // The first newline must be the last character, which means exactly one line. On empty output
    // both sides would be the same huge value and agree; the prefix check above rules that out.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
}

// The key file holds a single Enter, so the path printed is the proposal itself. --text replaces
// that proposal, and D:\OTHER comes back with a closing backslash.
TEST(CvinfOptions, TryProposesDefaultDestOnTheDirectoryQuestion) {
    auto dir = cvinf_run::Scratch("options-try");
    std::ofstream(dir / "KEYS", std::ios::binary) << "ENTER\n";
    // Enter at once accepts the proposal: DEFAULTDEST of the demo.
    cvinf_run::Run run = Cvinf(dir, "try " + Quote(kDemo) + " directory --keys KEYS");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "path C:\\LEARN\\\n");
    cvinf_run::Run text =
        Cvinf(dir, "try " + Quote(kDemo) + " directory --keys KEYS --text=" + Quote("D:\\OTHER"));
    EXPECT_EQ(text.out, "path D:\\OTHER\\\n") << text.err;
}

// Installs from the build directory into a prefix below the test's own directory, so nothing on
// the machine is changed. It needs cmake on the PATH and the programs already built.
TEST(Install, PutsTheThreeProgramsUnderThePrefix) {
    auto dir = cvinf_run::Scratch("install");
    std::string command = "cmake --install " + Quote(CVSETUP_BINARY_DIR) + " --prefix " +
                          Quote((dir / "prefix").string()) + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* program : {"cvsetup", "cvinf", "cvpack"}) {
        auto path = dir / "prefix" / "bin" / program;
        EXPECT_TRUE(fs::exists(path)) << program;
        // Starting the installed copy, not just finding it, shows that it runs from its new place.
        std::string run = Quote(path.string()) + " --help > /dev/null 2>&1";
        EXPECT_EQ(std::system(run.c_str()), 0) << program;
    }
    // The installer is copied byte for byte: its integrity trailer holds.
    EXPECT_EQ(cvinf_run::ReadFile(dir / "prefix" / "bin" / "cvsetup"),
              cvinf_run::ReadFile(fs::path(CVSETUP_BINARY_DIR) / "cvsetup"));
}

}  // namespace

namespace {

TEST(CvinfShowAll, EveryScreenInOrderWithSampleValuesThatSetOverrides) {
    auto dir = cvinf_run::Scratch("show-all");
    // Only three screens and no disk list, so the disk's name, number and drive in the output have
    // to be sample values. DEFAULTDEST is the one value the script itself supplies, and it must
    // appear as %DPATH.
    std::ofstream(dir / "SETUP.INF", std::ios::binary)
        << "[macro]\nDEFAULTDEST = \"C:\\LEARN\\\"\n"
           "[screen header]\nTop\n[screen footer]\nDisk %NUM: %DISKNAME in %DRIVE\n"
           "[screen footer1]\nTo %DPATH\n";
    cvinf_run::Run run = Cvinf(dir, "show SETUP.INF --all");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    size_t header = run.out.find("== [screen header]\nTop");
    size_t footer = run.out.find("== [screen footer]\nDisk 1: Disk 1 in A:");
    size_t footer1 = run.out.find("== [screen footer1]\nTo C:\\LEARN\\");
    EXPECT_NE(header, std::string::npos) << run.out;
    EXPECT_NE(footer, std::string::npos) << run.out;
    EXPECT_NE(footer1, std::string::npos) << run.out;
    // The positions must rise in the order of the script. The closing bracket in each title keeps
    // footer from matching footer1.
    EXPECT_TRUE(header < footer && footer < footer1);
    // 3 screens of 25 rows, each after its title line.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3 * 26);

    // Both spellings of --set are used. The shell halves the doubled backslashes, so DPATH arrives
    // as D:\X\. Setting NUM to 3 changes only the number: the name stays "Disk 1", since DISKNAME
    // is a variable of its own.
    cvinf_run::Run set = Cvinf(dir, "show SETUP.INF --all --set NUM=3 --set=DPATH=D:\\\\X\\\\");
    EXPECT_NE(set.out.find("Disk 3: Disk 1 in A:"), std::string::npos) << set.out;
    EXPECT_NE(set.out.find("To D:\\X\\"), std::string::npos) << set.out;

    cvinf_run::Run html = Cvinf(dir, "show --all --format=html SETUP.INF");
    EXPECT_EQ(html.exitCode, 0);
    // Each screen becomes a section whose id is the screen's name. A failure prints just the first
    // 600 characters of the page.
    EXPECT_NE(html.out.find("<section id=\"footer1\">\n<h2>[screen footer1]</h2>\n<pre>"),
              std::string::npos)
        << html.out.substr(0, 600);
}

}  // namespace
