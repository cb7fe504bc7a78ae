// cvinf try --prompt on the demo script: headless runs through key scripts,
// and one in a real terminal under tmux, where F11 puts the next disk into
// the drive while the prompt waits. The tmux test is skipped where tmux is
// not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../support/cvinf_pipe.h"
#include "../support/test_scratch.h"
#include "../support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kCvinf = std::string(CVSETUP_BINARY_DIR) + "/cvinf";
const std::string kDemo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF";

using cvinf_pipe::Quote;
using cvinf_pipe::ReadFile;
using cvinf_pipe::RunCvinf;
using cvinf_pipe::ToolRun;

void Put(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class PromptTool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kCvinf)) << "build the cvinf target first";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(CVSETUP_BINARY_DIR) / "prompt-tool-scratch" /
              script_run::TestScratchName(info->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "d1");
        fs::create_directories(dir / "d2");
        fs::create_directories(dir / "c");
    }
    std::string Keys(const std::string& keys) {
        Put(dir / "keys", keys);
        return "--keys " + Quote((dir / "keys").string());
    }
    std::string Floppies() const {
        return "--drive " + Quote("A:=" + (dir / "d1").string() + "," + (dir / "d2").string()) +
               " --drive " + Quote("C:=" + (dir / "c").string());
    }
    // Starts the source prompt for disk 2, which holds LESSON1.DAT, in a
    // 100 x 30 pane; the prompt's answer goes to result.
    void StartDisk2Prompt(tmux_test::Session& tmux, const fs::path& result) {
        Put(dir / "d2" / "LESSON1.DA$");
        ASSERT_TRUE(tmux.Start(Quote(kCvinf) + " try " + Quote(kDemo) +
                                   " --prompt source --disk 2 --file LESSON1.DAT " + Floppies() +
                                   " > " + Quote(result.string()) + "; sleep 60",
                               100, 30));
    }
    fs::path dir;
};

TEST_F(PromptTool, SourcePromptOutcomes) {
    Put(dir / "d2" / "LESSON1.DA$");
    struct Case {
        const char* name;
        const char* extra;
        const char* keys;
        int exitCode;
        const char* out;
    } cases[] = {
        // The right disk goes in before Continue.
        {"ready", "--prompt source --disk 2", "insert A: 2 ENTER", 0, "ready\nsource A:\\\n"},
        // Continue on the wrong disk: WRONGDISK offers RETRYORIGNORE; Ignore.
        {"ignored", "--prompt source --disk 2 --nonvital", "ENTER DOWN ENTER", 0,
         "ignored\nsource A:\\\n"},
        // Exit on INSDISKNOPATH, then Enter on the closing screen.
        {"exit", "--prompt source --disk 2", "DOWN ENTER ENTER", 2, "exit 2\nsource A:\\\n"},
        // No file: the disk in the drive is ready.
        {"no_file", "--prompt source --disk 2", "ENTER", 0, "ready\nsource A:\\\n"},
        // The prompt's options in the --name=value form.
        {"inline", "--prompt=source --disk=2", "insert A: 2 ENTER", 0, "ready\nsource A:\\\n"},
    };
    for (const auto& k : cases) {
        const std::string name = k.name;
        std::string file = name == "no_file"  ? ""
                           : name == "inline" ? "--file=LESSON1.DAT"
                                              : "--file LESSON1.DAT";
        ToolRun run = RunCvinf("try " + Quote(kDemo) + " " + k.extra + " " + file + " " +
                               Floppies() + " " + Keys(k.keys));
        EXPECT_EQ(run.exitCode, k.exitCode) << k.name;
        EXPECT_EQ(run.out, k.out) << k.name;
    }
}

TEST_F(PromptTool, HardDiskSourceTakesTheNetsetupPath) {
    Put(dir / "c" / "DIST" / "DISK1" / "SETUP.EXE");
    Put(dir / "c" / "DIST" / "DISK2" / "LESSON1.DAT");
    ToolRun run = RunCvinf(
        "try " + Quote(kDemo) + " --prompt source --disk 2 --file lesson1.dat --drive " +
        Quote("C:=" + (dir / "c").string()) + " --start 'C:\\DIST\\DISK1\\SETUP.EXE' " + Keys(""));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "ready\nsource C:\\DIST\\DISK2\\\n");
}

TEST_F(PromptTool, DestPromptFormatsTheFloppy) {
    Put(dir / "c" / "COMMAND.COM");
    Put(dir / "c" / "DOS" / "FORMAT.COM");
    // INSNEWDISK, then BADDDISK (no disk in A:): its format item.
    ToolRun run = RunCvinf("try " + Quote(kDemo) + " --prompt dest --dest 'a:\\learn' --drive " +
                           Quote("A:=" + (dir / "d1").string() + ",empty") + " --drive " +
                           Quote("C:=" + (dir / "c").string()) +
                           " --env 'PATH=C:\\DOS' --env 'COMSPEC=C:\\COMMAND.COM' --screen " +
                           Quote((dir / "screen").string()) + " " +
                           Keys("ENTER dump " + (dir / "bad").string() + " DOWN ENTER"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "ready\n");
    // A: was empty: only the blank disk FORMAT put in makes it answer.
    EXPECT_NE(ReadFile(dir / "bad").find("Disk Not Ready"), std::string::npos);
}

TEST_F(PromptTool, UsageErrors) {
    const char* cases[] = {
        "--prompt source",                      // no disk
        "--prompt dest",                        // no destination
        "--prompt source --disk x",             // not a number
        "--prompt sideways --disk 1",           // no such prompt
        "--prompt dest --dest relative\\path",  // not drive-rooted
        "--prompt dest --dest C:\\ --disk 1",   // a source option
        "--prompt source --disk 1 --bogus",     // unknown machine option
    };
    for (const char* args : cases) {
        ToolRun run = RunCvinf("try " + Quote(kDemo) + " " + args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_EQ(run.out, "") << args;
    }
}

TEST_F(PromptTool, NextDiskKeyWhileThePromptWaitsInTmux) {
    if (!tmux_test::Session::Available())
        GTEST_SKIP() << "tmux is not installed";
    const fs::path result = dir / "result";
    tmux_test::Session tmux("cvinf-prompt");
    ASSERT_NO_FATAL_FAILURE(StartDisk2Prompt(tmux, result));
    // The prompt names the disk; the status line names the drive's disk.
    ASSERT_TRUE(tmux.WaitFor("Please insert Learning Lumen Disk 2")) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitFor("A: disk 1/2")) << tmux.Capture();
    tmux.Keys("F11");
    ASSERT_TRUE(tmux.WaitFor("A: disk 2/2")) << tmux.Capture();
    tmux.Keys("Enter");
    std::string outcome;
    test_wait::WaitUntil([&] {
        outcome = ReadFile(result);
        return outcome.find("source") != std::string::npos && outcome.back() == '\n';
    });
    EXPECT_EQ(outcome, "ready\nsource A:\\\n");
}

TEST_F(PromptTool, DoorKeyWhileThePromptWaitsInTmux) {
    if (!tmux_test::Session::Available())
        GTEST_SKIP() << "tmux is not installed";
    const fs::path result = dir / "result";
    tmux_test::Session tmux("cvinf-prompt");
    ASSERT_NO_FATAL_FAILURE(StartDisk2Prompt(tmux, result));
    ASSERT_TRUE(tmux.WaitFor("Please insert Learning Lumen Disk 2")) << tmux.Capture();
    // The right disk goes in, but the door is left open: Continue finds the
    // drive not ready; with the door closed, Retry finds the file.
    tmux.Keys("F11");
    ASSERT_TRUE(tmux.WaitFor("A: disk 2/2")) << tmux.Capture();
    tmux.Keys("F12");
    ASSERT_TRUE(tmux.WaitFor("door open")) << tmux.Capture();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Drive Not Ready")) << tmux.Capture();
    tmux.Keys("F12");
    ASSERT_TRUE(tmux.WaitFor("A: disk 2/2")) << tmux.Capture();
    tmux.Keys("Enter");
    std::string outcome;
    test_wait::WaitUntil([&] {
        outcome = ReadFile(result);
        return outcome.find("source") != std::string::npos && outcome.back() == '\n';
    });
    EXPECT_EQ(outcome, "ready\nsource A:\\\n");
}

}  // namespace
