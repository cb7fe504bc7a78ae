// cvinf try in a real terminal: a tmux session on a private socket runs it
// on a menu screen of the demo script; the pane must show the frame, the
// highlight and the box characters, F1 and Esc must bring help up and take
// it away, and Down, Enter must print the second item's value. Skipped
// where tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../support/test_scratch.h"
#include "../support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kCvinf = std::string(CVSETUP_BINARY_DIR) + "/cvinf";
const std::string kDemo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF";

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Row(const std::string& pane, const std::string& containing) {
    std::istringstream lines(pane);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(containing) != std::string::npos)
            return line;
    }
    return std::string();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CvinfTerminal, MenuScreenInTmux) {
    if (std::system("command -v tmux > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(kCvinf)) << "build the cvinf target first";
    fs::path dir =
        fs::path(CVSETUP_BINARY_DIR) / "cvinf-scratch" / script_run::TestScratchName("tmux");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path result = dir / "result";

    tmux_test::Session tmux("cvinf-test");
    ASSERT_TRUE(tmux.Start(Quote(kCvinf) + " try " + Quote(kDemo) + " badddisk --set DRIVE=B: > " +
                               Quote(result.string()) + "; sleep 60",
                           100, 30));
    ASSERT_TRUE(tmux.WaitFor("Format the disk in the drive")) << tmux.Capture();
    std::string pane = tmux.Capture();
    EXPECT_NE(pane.find("╔"), std::string::npos) << pane;  // the dialog's frame
    EXPECT_NE(pane.find("╝"), std::string::npos) << pane;
    EXPECT_NE(Row(pane, "Try the drive again").find("│"), std::string::npos) << pane;  // list box
    EXPECT_NE(pane.find("┌"), std::string::npos) << pane;
    // The highlight: the first item in reverse (white background), the
    // second not.
    std::string coloured = tmux.CaptureColours();
    std::string first = Row(coloured, "Try the drive again");
    std::string second = Row(coloured, "Format the disk in the drive");
    EXPECT_NE(first.find("47m Try the drive again"), std::string::npos) << first;
    EXPECT_EQ(second.find("47m Format the disk"), std::string::npos) << second;

    tmux.Keys("F1");
    ASSERT_TRUE(tmux.WaitGone("Try the drive again")) << tmux.Capture();
    std::string help = tmux.Capture();
    EXPECT_NE(help.find("Help"), std::string::npos) << help;
    tmux.Keys("Escape");
    // The screen as it was before help.
    EXPECT_TRUE(test_wait::WaitUntil([&] { return tmux.Capture() == pane; })) << tmux.Capture();

    tmux.Keys("Down");
    EXPECT_TRUE(test_wait::WaitUntil([&] {
        return Row(tmux.CaptureColours(), "Format the disk").find("47m Format the disk") !=
               std::string::npos;
    })) << tmux.CaptureColours();
    tmux.Keys("Enter");
    std::string outcome;
    test_wait::WaitUntil([&] {
        outcome = ReadFile(result);
        return outcome.find('\n') != std::string::npos;
    });
    // The second item of formatorretry carries the value 0.
    EXPECT_EQ(outcome, "value 0\n");
}

// Stopped by a signal while it shows a screen in the terminal, cvinf gives
// the terminal back and leaves no scratch directory with the script behind.
TEST(CvinfTerminal, StoppedBySignalsLeavesNoScratchDirectory) {
    if (std::system("command -v tmux > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    for (const char* signal : {"TERM", "INT", "HUP"}) {
        fs::path dir = fs::path(CVSETUP_BINARY_DIR) / "cvinf-scratch" /
                       script_run::TestScratchName(std::string("sig-") + signal);
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
        const fs::path pid = dir / "pid";
        tmux_test::Session tmux("cvinf-test");
        // Each round's server has a socket of its own (UniqueSocket).
        ASSERT_TRUE(tmux.Start("env TMPDIR=" + Quote((dir / "tmp").string()) + " " + Quote(kCvinf) +
                                   " try " + Quote(kDemo) + " welcome & echo $! > " +
                                   Quote(pid.string()) + "; wait; echo STOPPED; sleep 60",
                               100, 30))
            << signal;
        ASSERT_TRUE(tmux.WaitFor("Learning Lumen")) << tmux.Capture();
        EXPECT_FALSE(fs::is_empty(dir / "tmp")) << signal;  // the scratch directory
        ASSERT_TRUE(test_wait::WaitUntil([&] {
            return ReadFile(pid).find('\n') != std::string::npos;
        })) << signal;
        std::string kill = std::string("kill -") + signal + " " + ReadFile(pid);
        ASSERT_EQ(std::system(kill.c_str()), 0) << kill;
        EXPECT_TRUE(tmux.WaitFor("STOPPED")) << signal << "\n" << tmux.Capture();
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << signal;
    }
}

}  // namespace
