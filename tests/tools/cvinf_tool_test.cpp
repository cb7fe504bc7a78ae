// cvinf through its binary: check, show and try on small scripts of our own
// and on the demo script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/test_scratch.h"
#include "../ui/screen_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the built cvinf program through the shell and checks the exit code, standard output and
// standard error of its check, show and try commands. A test takes a directory from Scratch, puts
// a script there with WriteScript or names the demo script, and passes the quoted arguments to
// Cvinf, which captures the two streams in files and reads them back as a ToolRun. The expected
// texts depend on the exact content of SmallScript, so a change there moves rows, counts and menu
// values in several tests. The files out and err are overwritten by the next run in the same
// directory.
const std::string kCvinf = std::string(CVSETUP_BINARY_DIR) + "/cvinf";
const std::string kDemo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF";

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whatever an earlier run left under this name is removed first, so a test can't read stale output
// or key files as its own.
fs::path Scratch(const std::string& name) {
    fs::path dir =
        fs::path(CVSETUP_BINARY_DIR) / "cvinf-scratch" / script_run::TestScratchName(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The arguments go into the command line as they are, so the caller quotes each path itself and
// can pass several options in one string. Standard input is /dev/null, so a run can't wait for the
// keyboard.
ToolRun Cvinf(const fs::path& dir, const std::string& arguments) {
    ToolRun run;
    std::string command = Quote(kCvinf) + " " + arguments + " > " + Quote((dir / "out").string()) +
                          " 2> " + Quote((dir / "err").string()) + " < /dev/null";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. If the shell itself didn't exit
    // normally the result is -1, which no expected code in these tests equals.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir / "out");
    run.err = ReadFile(dir / "err");
    return run;
}

// Drops one closing newline before it looks for the last line break, so "a\nb\n" gives "b" and not
// an empty string. Text without a line break comes back whole.
std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    if (!trimmed.empty() && trimmed.back() == '\n')
        trimmed.pop_back();
    size_t newline = trimmed.rfind('\n');
    return newline == std::string::npos ? trimmed : trimmed.substr(newline + 1);
}

// A small script: a welcome dialog with a menu and help, a directory
// question with an input box, up to the screen lumpathhlp.
screen_test::Script SmallScript() {
    screen_test::Script script;
    script.prefix = "[list sdisks]\n1:DISK1,\"Disk one\"\n2:DISK2,\"Disk two\"\n";
    script.menus["contorexit"] = "]\n\"Continue\" 5\n\"Exit Setup\" 9\n";
    // The cleared area and the frame cover the same cells: a box 60 wide and 15 high from column
    // 10, row 5 ends at column 69, row 19.
    script.screens["helpframe"] =
        "{clear 10 5 69 19}{color black, white}{at 10 5}{box 60 15 1}\n{help helponhelp1}\n";
    script.screens["helppath1"] = "{at 2 1}First help page\n{help helppath2}\n";
    // The input box takes its row from the preceding {at 0 4} and its column, width and height
    // from {input 10 30 6}; check reports it as column 10 row 4 width 30 height 6.
    script.screens["welcome"] =
        "{center on}Welcome to the small test\n{center off}{at 0 4}{input 10 30 6}\n"
        "{include menu contorexit}{help helppath1}\n";
    script.screens["directory"] = "Install to: %DPATH\n{at 0 3}{input 12 40 1}\n";
    script.screens["helppath2"] = "{at 2 1}Second help page\n";
    // The number check reports as "41 screens"; netless and outtaspace lie beyond it and are
    // reported missing.
    script.screenCount = 41;
    return script;
}

fs::path WriteScript(const fs::path& dir, const std::string& text) {
    fs::path file = dir / "small.inf";
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

class CvinfTool : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(kCvinf)) << "build the cvinf target first"; }
};

// What a script lacks is reported in the output only: the exit code stays 0. The lines are
// searched for one by one, so their order isn't tested.
TEST_F(CvinfTool, CheckDescribesTheScriptAndWhatItLacks) {
    fs::path dir = Scratch("check");
    fs::path file = WriteScript(dir, screen_test::ScriptText(SmallScript()));
    ToolRun run = Cvinf(dir, "check " + Quote(file.string()));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const char* expected[] = {
        "list sdisks: 2 rows\n",
        "variable DEFAULTDEST = \"C:\\LEARN\"\n",
        "menu contorexit: 2 items, default 0\n",
        "screen helpframe: help helponhelp1\n",
        ("screen welcome: help helppath1 > helppath2; input box column 10 row 4 width 30 "
         "height 6; menu contorexit\n"),
        "screen directory: input box column 12 row 3 width 40 height 1\n",
        "defines 1 list, 18 variables, 6 menus, 41 screens\n",
        "missing list filestocopy\n",
        "missing screen outtaspace\n",
        "missing screen netless\n",
        "missing input box in screen readerr\n",
        "missing menu in screen badsdisk\n",
    };
    for (const char* line : expected) {
        EXPECT_NE(run.out.find(line), std::string::npos) << "expected: " << line << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("missing variable"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("missing screen welcome\n"), std::string::npos);
}

TEST_F(CvinfTool, CheckOfTheDemoScriptNamesNothingMissing) {
    fs::path dir = Scratch("checkdemo");
    ToolRun run = Cvinf(dir, "check " + Quote(kDemo));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(LastLine(run.out), "nothing missing") << run.out;
    EXPECT_NE(run.out.find("defines 5 lists, 18 variables, 6 menus, 48 screens\n"),
              std::string::npos);
}

TEST_F(CvinfTool, ScriptErrorPrintsTheInstallersMessageAndExitCode) {
    fs::path dir = Scratch("checkerror");
    fs::path file =
        WriteScript(dir, "[macro]\nDEFAULTDEST = \"C:\\\"\n[screen header]\n{box 10 5 7}\n");
    const char* commands[] = {"check ", "show ", "try "};
    for (const char* command : commands) {
        // The three commands need different arguments: check takes the file alone, try also a
        // screen and a key file, show a screen without keys. The string for show is therefore
        // built anew after the try form was appended.
        std::string arguments = command + Quote(file.string());
        if (std::string(command) != "check ")
            arguments += " header --keys /dev/null";
        if (std::string(command) == "show ")
            arguments = "show " + Quote(file.string()) + " header";
        ToolRun run = Cvinf(dir, arguments);
        EXPECT_EQ(run.exitCode, 10) << command << run.out << run.err;
        // The installer's message, after the file and line, on standard error.
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  file.string() + ":4: error: Error in .INF, [screen header], line 4.")
            << command;
    }
    // Writing and then removing the script leaves a path whose directory exists but whose file
    // doesn't, so the error is about the file itself.
    fs::path missing = WriteScript(dir, "no sections at all\n");
    fs::remove(missing);
    // A missing input file is a usage error, as in cvpack and cvsetup.
    ToolRun absent = Cvinf(dir, "check " + Quote(missing.string()));
    EXPECT_EQ(absent.exitCode, 2);
    EXPECT_EQ(absent.err, "cvinf: cannot read " + missing.string() +
                              ": No such file or directory; try '--help'\n");
}

TEST_F(CvinfTool, ShowPrintsTheScreenInEachForm) {
    fs::path dir = Scratch("show");
    fs::path file = WriteScript(dir, screen_test::ScriptText(SmallScript()));
    ToolRun text = Cvinf(dir, "show " + Quote(file.string()) + " WELCOME");
    EXPECT_EQ(text.exitCode, 0) << text.err;
    std::vector<std::string> rows = screen_test::SplitRows(text.out);
    // The text has 25 characters, and (80 - 25) / 2 rounds down to 27 leading spaces. The screen
    // name is given in capitals here to show that its letter case doesn't matter.
    EXPECT_EQ(rows[0], std::string(27, ' ') + "Welcome to the small test");
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 25);

    ToolRun attr = Cvinf(dir, "show " + Quote(file.string()) + " welcome --format attr");
    EXPECT_EQ(attr.exitCode, 0);
    std::vector<std::string> attrRows = screen_test::SplitRows(attr.out);
    std::istringstream cells(attrRows[0]);
    std::string cell;
    // Each cell of the row is a hexadecimal attribute separated by spaces; a count of 80 means the
    // whole row has attribute 17, not just the part under the text.
    int count = 0;
    while (cells >> cell) count += cell == "17" ? 1 : 0;
    EXPECT_EQ(count, 80) << attrRows[0];

    ToolRun html = Cvinf(dir, "show " + Quote(file.string()) + " helpframe --format html");
    EXPECT_EQ(html.exitCode, 0);
    EXPECT_EQ(html.out.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.out.find("╔══"), std::string::npos);
    EXPECT_NE(html.out.find("color:#000000;background:#aaaaaa"), std::string::npos);

    ToolRun ansi = Cvinf(dir, "show " + Quote(file.string()) + " helpframe --format ansi");
    EXPECT_EQ(ansi.exitCode, 0);
    EXPECT_NE(ansi.out.find("\x1b[0;37;44m"), std::string::npos);   // white on blue
    EXPECT_NE(ansi.out.find("\x1b[0;30;47m╔"), std::string::npos);  // black on white

    ToolRun format = Cvinf(dir, "show " + Quote(file.string()) + " welcome --format pdf");
    EXPECT_EQ(format.exitCode, 2);
}

// Exit code 2 goes with a screen name cvinf doesn't know, 1 with a known screen the script doesn't
// define and with a variable that --set can't find.
TEST_F(CvinfTool, ShowWithVariablesAndWrongScreens) {
    fs::path dir = Scratch("showset");
    fs::path file = WriteScript(dir, screen_test::ScriptText(SmallScript()));
    ToolRun set =
        Cvinf(dir, "show " + Quote(file.string()) + " directory --set 'DPATH=C:\\LEARN\\'");
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(screen_test::SplitRows(set.out)[0], "Install to: C:\\LEARN\\");
    ToolRun unknown = Cvinf(dir, "show " + Quote(file.string()) + " nosuchscreen");
    EXPECT_EQ(unknown.exitCode, 2);
    ToolRun undefined = Cvinf(dir, "show " + Quote(file.string()) + " lumen");
    EXPECT_EQ(undefined.exitCode, 1);
    EXPECT_NE(undefined.err.find("does not define the screen lumen"), std::string::npos);
    ToolRun novariable = Cvinf(dir, "show " + Quote(file.string()) + " directory --set NOSUCH=1");
    EXPECT_EQ(novariable.exitCode, 1);
}

struct TryCase {
    const char* screen;
    const char* keys;
    const char* extra;
    const char* outcome;
};

TEST_F(CvinfTool, TryRunsWhatTheScreenOffers) {
    // DOWN moves from "Continue" (5) to "Exit Setup" (9), and the F1 case shows that the menu
    // still works after help closes. In the key file a doubled backslash stands for one, so
    // d:\\app is typed as d:\app and comes back in capitals with a closing backslash. The --text
    // case accepts the given path unchanged except for that backslash.
    const TryCase cases[] = {
        {"welcome", "DOWN ENTER", "", "value 9"},
        {"welcome", "ENTER", "", "value 5"},
        {"welcome", "F1 RIGHT ESC DOWN ENTER", "", "value 9"},
        {"directory", "\"d:\\\\app\" ENTER", "", "path D:\\APP\\"},
        {"directory", "ENTER", "--text 'C:\\OLD'", "path C:\\OLD\\"},
        {"header", "SPACE ENTER", "", "enter"},
    };
    fs::path dir = Scratch("try");
    fs::path file = WriteScript(dir, screen_test::ScriptText(SmallScript()));
    for (const TryCase& c : cases) {
        // The temporary stream closes at the end of this statement, so the keys are in the file
        // before cvinf starts.
        std::ofstream(dir / "keys") << c.keys << "\n";
        ToolRun run = Cvinf(dir, "try " + Quote(file.string()) + " " + c.screen + " --keys " +
                                     Quote((dir / "keys").string()) + " " + c.extra);
        EXPECT_EQ(run.exitCode, 0) << c.screen << " " << c.keys << "\n" << run.err;
        EXPECT_EQ(LastLine(run.out), c.outcome) << c.screen << " " << c.keys;
    }
}

// F1 is the only key, so the run ends with help still open. The saved screen must show that page,
// and no outcome is printed because nothing was chosen.
TEST_F(CvinfTool, TryWritesTheFinalScreenAndStopsWhenKeysRunOut) {
    fs::path dir = Scratch("tryscreen");
    fs::path file = WriteScript(dir, screen_test::ScriptText(SmallScript()));
    std::ofstream(dir / "keys") << "F1\n";
    ToolRun run = Cvinf(dir, "try " + Quote(file.string()) + " welcome --keys " +
                                 Quote((dir / "keys").string()) + " --screen " +
                                 Quote((dir / "screen").string()) + " --screen-attr " +
                                 Quote((dir / "attr").string()));
    EXPECT_EQ(run.exitCode, machine::kExitKeysExhausted);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> rows = screen_test::SplitRows(ReadFile(dir / "screen"));
    // The help page writes at column 2, row 1 inside a frame that starts at column 10, row 5, so
    // its text begins at column 12, row 6 of the screen.
    EXPECT_NE(rows[6].find("First help page"), std::string::npos) << ReadFile(dir / "screen");
    // A cell takes three characters, two digits and a space, so column 12 starts at offset 36. The
    // value 70 is the black on white that helpframe sets.
    EXPECT_EQ(screen_test::SplitRows(ReadFile(dir / "attr"))[6].substr(3 * 12, 2), "70");

    std::ofstream(dir / "keys") << "CTRL+X CTRL+X\n";
    ToolRun exit = Cvinf(
        dir, "try " + Quote(file.string()) + " header --keys " + Quote((dir / "keys").string()));
    EXPECT_EQ(exit.exitCode, 2);  // the closing sequence of the installer
}

}  // namespace
