// The start-up through the launcher, headless: a key script in, the exit
// code and the screen (text and attributes) out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/test_scratch.h"

namespace {

namespace fs = std::filesystem;

// Returns a directory that exists and is empty. Clearing the old tree first keeps a screen or
// script from an earlier run from being read as this run's result. Tests that run at the same time
// need different names, since each call wipes what it finds.
fs::path Scratch(const std::string& name) {
    fs::path dir =
        fs::path(CVSETUP_BINARY_DIR) / "launcher-scratch" / script_run::TestScratchName(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Creates the missing parents, so a test can write a/DISK1/SETUP.INF in one call. The stream is a
// temporary that closes at the end of the statement, so the bytes are on file before the launcher
// starts.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    // Callers index rows 0 to 24 unchecked. A missing or short file yields empty strings for the
    // rest, and lines past the 25th are dropped.
    lines.resize(25);
    return lines;
}

struct LaunchResult {
    int exitCode;
    std::vector<std::string> text;
    std::vector<std::string> attributes;
};

// Runs the launcher with args (already quoted for the shell) and an empty
// key script.
LaunchResult Launch(const fs::path& dir, const std::string& args) {
    Write(dir / "keys.txt", "# no keys\n");
    // Paths stand in single quotes, so dir must not contain one. The order of the redirections
    // matters: 2>&1 comes after the one to out.txt, so both streams land there.
    std::string command = std::string(CVSETUP_BINARY_DIR) + "/cvsetup " + args + " --keys '" +
                          (dir / "keys.txt").string() + "' --screen '" +
                          (dir / "screen.txt").string() + "' --screen-attr '" +
                          (dir / "attr.txt").string() + "' >'" + (dir / "out.txt").string() +
                          "' 2>&1";
    int status = std::system(command.c_str());
    LaunchResult run;
    // std::system returns a wait status, whose exit code is valid only after a normal exit. The -1
    // for any other end matches none of the codes the tests expect.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.text = Lines(dir / "screen.txt");
    run.attributes = Lines(dir / "attr.txt");
    return run;
}

// Joins count copies with single blanks between them: "07" three times gives "07 07 07", and a
// count of 0 gives an empty string.
std::string Repeat(const std::string& cell, int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += (i > 0 ? " " : "") + cell;
    return text;
}

// The line a headless run ends with on standard error: the code and what
// the installer ended on.
TEST(Launcher, OutcomeLineNamesTheEnd) {
    const struct {
        const char* name;
        const char* script;  // null: no SETUP.INF
        const char* keys;
        const char* line;
    } cases[] = {
        {"fatal", nullptr, "", "cvsetup: exit 8: Information file is not in current directory.\n"},
        {"script error", "[macro]\nDEFAULTDEST=\"C:\\LEARN\"\nLISTMORE \"more\"\n", "",
         "cvsetup: exit 10: Error in .INF, [macro], line 3.\n"},
        {"closing screen", "", "CTRL+X ENTER\n", "cvsetup: exit 2: closing screen incsetup\n"},
        {"out of keys", "", "",
         "cvsetup: exit 99: the key script ended while the program waited for a key\n"},
    };
    for (const auto& c : cases) {
        fs::path dir = Scratch(std::string("outcome_") + c.name);
        // The drive option names this directory in every case, and without a script no Write call
        // would create it.
        fs::create_directories(dir / "c");
        // Null and "" differ: null leaves the drive without SETUP.INF and ends in code 8, while ""
        // writes an empty file, with which the installer gets as far as waiting for a key.
        if (c.script != nullptr) {
            Write(dir / "c" / "SETUP.INF", c.script);
        }
        Write(dir / "keys.txt", c.keys);
        // Launch is not used here because each case brings its own key script, and standard error
        // must be caught apart from standard output.
        std::string command = std::string(CVSETUP_BINARY_DIR) +
                              "/cvsetup --drive 'C:=" + (dir / "c").string() +
                              "' --start 'C:\\SETUP.EXE' --keys '" + (dir / "keys.txt").string() +
                              "' 2>'" + (dir / "err.txt").string() + "'";
        int status = std::system(command.c_str());
        std::ifstream in(dir / "err.txt");
        std::stringstream err;
        err << in.rdbuf();
        // The whole of standard error must be this one line. The status printed on failure is the
        // raw wait status, so exit code 8 shows as 2048.
        EXPECT_EQ(err.str(), c.line) << c.name << " (status " << status << ")";
    }
}

TEST(Launcher, MissingScript) {
    fs::path dir = Scratch("missing");
    fs::create_directories(dir / "c");
    LaunchResult run =
        Launch(dir, "--drive 'C:=" + (dir / "c").string() + "' --start 'C:\\SETUP.EXE'");
    EXPECT_EQ(run.exitCode, 8);
    for (int row = 0; row < 25; row++) {
        EXPECT_EQ(run.text[row], row == 22 ? "Information file is not in current directory." : "")
            << row;
        // The attribute file may separate cells by blanks or not at all.
        std::string attributes = run.attributes[row];
        attributes.erase(std::remove(attributes.begin(), attributes.end(), ' '), attributes.end());
        // Two hex digits for each of 80 columns, 160 characters once the blanks are gone. Row 22
        // carries 71 across its full width, not just under the message.
        std::string expected = Repeat(row == 22 ? "71" : "07", 80);
        expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
        EXPECT_EQ(attributes, expected) << row;
    }
}

// --last-screen of a run that never waited for a key: the screen at the end.
TEST(Launcher, LastScreenOfARunThatNeverWaitedIsTheEndScreen) {
    fs::path dir = Scratch("last-screen-never-waited");
    fs::create_directories(dir / "c");
    LaunchResult run = Launch(dir, "--drive 'C:=" + (dir / "c").string() +
                                       "' --start 'C:\\SETUP.EXE' --last-screen '" +
                                       (dir / "last").string() + "'");
    EXPECT_EQ(run.exitCode, 8);
    std::ifstream in(dir / "last");
    std::stringstream last;
    last << in.rdbuf();
    // 22 newlines for the blank rows 0 to 21, then the message with its own newline, then one each
    // for rows 23 and 24.
    EXPECT_EQ(last.str(), std::string(22, '\n') + "Information file is not in current directory.\n\n\n");
}

TEST(Launcher, TooLittleMemory) {
    fs::path dir = Scratch("memory");
    fs::create_directories(dir / "c");
    // The drive has no SETUP.INF either, yet the run ends with 10 and not 8: the memory check
    // comes before the search for the script.
    LaunchResult run = Launch(
        dir, "--drive 'C:=" + (dir / "c").string() + "' --start 'C:\\SETUP.EXE' --memory 8192");
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_EQ(run.text[22], "Not enough memory (Setup needs at least 128K).");
}

TEST(Launcher, ScriptErrors) {
    // Line numbers count from 1 and include comments and blank lines: in "order", [screen header]
    // is the seventh line, though the message names the section before it.
    const struct {
        const char* name;
        const char* script;
        const char* row22;
    } cases[] = {
        {"macro", "[macro]\nDEFAULTDEST=\"C:\\LEARN\"\nLISTMORE \"more\"\n",
         "Error in .INF, [macro], line 3."},
        {"order",
         "; a comment line\n[macro]\nDEFAULTDEST=\"C:\\LEARN\"\n\n[Screen Welcome]\nHello\n"
         "[screen header]\n",
         "Order of sections in .INF changed, [Screen Welcome], line 7."},
        {"undefined",
         "[list sdisks]\n1:DISK1,\"Disk 1\"\n[list filestocopy]\n{include list SDISKX}\n",
         "Error in .INF, SDISKX used before defined, [list filestocopy], line 4."},
    };
    for (const auto& c : cases) {
        fs::path dir = Scratch(std::string("error_") + c.name);
        Write(dir / "c" / "SETUP.INF", c.script);
        LaunchResult run =
            Launch(dir, "--drive 'C:=" + (dir / "c").string() + "' --start 'C:\\SETUP.EXE'");
        EXPECT_EQ(run.exitCode, 10) << c.name;
        EXPECT_EQ(run.text[22], c.row22) << c.name;
    }
}

TEST(Launcher, ScriptComesFromTheStartDirectory) {
    fs::path dir = Scratch("start_dir");
    // Each script holds only a section named after its place. The error message quotes that name,
    // so row 22 tells which file was read.
    Write(dir / "a" / "SETUP.INF", "[from root]\n");
    Write(dir / "a" / "DISK1" / "SETUP.INF", "[from disk1]\n");
    Write(dir / "c" / "WORK" / "SETUP.INF", "[from work]\n");
    const std::string drives = "--drive 'A:=" + (dir / "a").string() +
                               ",removable' --drive 'C:=" + (dir / "c").string() + "'";
    // The directory in --start wins, even over --cwd in "root"; only an empty --start falls back
    // to --cwd.
    const struct {
        const char* name;
        std::string args;
        const char* row22;
    } cases[] = {
        {"disk1", " --start 'A:\\DISK1\\SETUP.EXE'", "Error in .INF, [from disk1], line 1."},
        {"root", " --start 'A:\\SETUP.EXE' --cwd 'C:\\WORK'",
         "Error in .INF, [from root], line 1."},
        {"no_path", " --start '' --cwd 'C:\\WORK'", "Error in .INF, [from work], line 1."},
    };
    for (const auto& c : cases) {
        // The cases share one directory, as a new Scratch call would delete the scripts. Each
        // expects a different row 22, so a screen left over from the case before would fail.
        LaunchResult run = Launch(dir, drives + c.args);
        EXPECT_EQ(run.exitCode, 10) << c.name;
        EXPECT_EQ(run.text[22], c.row22) << c.name;
    }
}

}  // namespace
