// The README's first command as a user runs it: cvsetup --demo in a real
// terminal (tmux), the whole dialogue answered with keys, F11 changing the
// disk at each disk prompt, the screens read off the pane: welcome, the
// prompt for disk 2 over the copy-progress page, the status line naming the
// disk in the drive, the closing screen, and the report after the end. The
// test is skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoTerminal, FloppyInstallWithTheDiskChangeKey) {
    if (!tmux_test::Session::Available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const fs::path scratch = fs::path(CVSETUP_BINARY_DIR) / "install-scratch" / "DemoTerminal";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    tmux_test::Session tmux("cvsetup-demo");
    // The sandbox goes below scratch; the pane stays open after the end.
    const std::string command = "TMPDIR=" + tmux_test::Quote(scratch.string()) +
                                " TERM=xterm-256color " +
                                tmux_test::Quote(std::string(CVSETUP_BINARY_DIR) + "/cvsetup") +
                                " --demo; echo EXIT=$?; sleep 60";
    ASSERT_TRUE(tmux.Start(command, 80, 27));

    ASSERT_TRUE(tmux.WaitFor("Welcome to Setup for Learning Lumen")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("A: disk 1/3 (DISK1)"), std::string::npos) << tmux.Capture();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Before You Begin")) << tmux.Capture();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Lumen Found")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("C:\\LUMEN"), std::string::npos) << tmux.Capture();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Choose a Directory")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("C:\\LEARN\\"), std::string::npos) << tmux.Capture();
    tmux.Keys("Enter");

    // Disk 1 is copied; the prompt for disk 2 stands over the progress page.
    ASSERT_TRUE(tmux.WaitFor("Please insert Learning Lumen Disk 2")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("Copying Files"), std::string::npos) << tmux.Capture();
    tmux.Keys("F11");
    ASSERT_TRUE(tmux.WaitFor("A: disk 2/3 (DISK2)")) << tmux.Capture();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Please insert Learning Lumen Disk 3")) << tmux.Capture();
    tmux.Keys("F11");
    ASSERT_TRUE(tmux.WaitFor("A: disk 3/3 (DISK3)")) << tmux.Capture();
    tmux.Keys("Enter");

    ASSERT_TRUE(tmux.WaitFor("Ready to Continue in Lumen")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("copied to C:\\LEARN\\."), std::string::npos) << tmux.Capture();
    tmux.Keys("Enter");

    ASSERT_TRUE(tmux.WaitFor("EXIT=1", true)) << tmux.Capture(true);
    const std::string after = tmux.Capture(true);
    EXPECT_NE(after.find("The demo ran in " + scratch.string()), std::string::npos) << after;
    EXPECT_NE(after.find("exit code 1 (closing screen lumen)."), std::string::npos) << after;
    EXPECT_NE(after.find("The sandbox has been removed"), std::string::npos) << after;
    for (const auto& entry : fs::directory_iterator(scratch)) {
        ADD_FAILURE() << entry.path() << " left behind";
    }
}

}  // namespace
