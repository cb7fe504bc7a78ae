// cvinf try --copy-list: the demo's distribution disks copied as the
// installer copies them after the destination question, with the disk
// prompts answered by key scripts; a quit and a fatal error end as "exit N".
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/cvinf_pipe.h"
#include "../support/test_scratch.h"

namespace {

namespace fs = std::filesystem;

// Runs the cvinf tool on the demo script and judges it by its exit code, its printed line and the
// files it leaves. Each test gets an empty directory as drive C:, and Machine turns that
// directory, the demo disks and a key script into options for the command line. SetUp must have
// run before Machine, because both share the directory kept in the fixture.
const std::string kCvinf = std::string(CVSETUP_BINARY_DIR) + "/cvinf";
const std::string kDemo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF";
const fs::path kProduct = fs::path(CVSETUP_SOURCE_DIR) / "examples/demo/product";
const fs::path kDisks = fs::path(CVSETUP_BINARY_DIR) / "demo";

using cvinf_pipe::Quote;
using cvinf_pipe::ReadFile;
using cvinf_pipe::RunCvinf;
using cvinf_pipe::ToolRun;

class CopyListTool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kCvinf)) << "build the cvinf target first";
        ASSERT_TRUE(fs::exists(kDisks / "DISK3")) << "build the demo disks first";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(CVSETUP_BINARY_DIR) / "copy-list-tool-scratch" /
              script_run::TestScratchName(info->name());
        // Files left by an earlier run would satisfy the existence checks, so the tree is emptied
        // before drive C: is made.
        fs::remove_all(dir);
        fs::create_directories(dir / "c");
    }
    // Writes the key script before returning: the temporary stream closes at the end of its
    // statement, so the file is complete when the tool starts. A second call in one test replaces
    // the keys but keeps what is already on drive C:.
    std::string Machine(const std::string& keys) {
        std::ofstream(dir / "keys", std::ios::binary) << keys;
        return "--drive " +
               Quote("A:=" + (kDisks / "DISK1").string() + "," + (kDisks / "DISK2").string() + "," +
                     (kDisks / "DISK3").string()) +
               " --drive " + Quote("C:=" + (dir / "c").string()) + " --keys " +
               Quote((dir / "keys").string());
    }
    fs::path dir;
};

// The disks of the demo come in order, each asked for once.
const char kThreeDisks[] = "insert A: 2 ENTER insert A: 3 ENTER";

TEST_F(CopyListTool, TheDemoDisksInstallToTheDefaultDestination) {
    ToolRun run = RunCvinf("try " + Quote(kDemo) + " --copy-list " + Machine(kThreeDisks));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "copied\n");
    for (const char* file : {"LLUM.EXE", "LLUM.HLP", "LESSONS/LESSON5.DAT", "PICTURES/DESK.PIC"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::exists(dir / "c/LEARN" / file));
        EXPECT_TRUE(ReadFile(dir / "c/LEARN" / file) == ReadFile(kProduct / file));
    }
}

TEST_F(CopyListTool, DestGoesThroughThePathCheck) {
    ToolRun run =
        RunCvinf("try " + Quote(kDemo) + " --copy-list --dest c:\\\\prod " + Machine(kThreeDisks));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "copied\n");
    EXPECT_TRUE(fs::exists(dir / "c/PROD/LLUM.EXE"));
    EXPECT_FALSE(fs::exists(dir / "c/LEARN"));

    // A destination without a drive is refused with exit code 2.
    run = RunCvinf("try " + Quote(kDemo) + " --copy-list --dest PROD " + Machine(""));
    EXPECT_EQ(run.exitCode, 2);
}

TEST_F(CopyListTool, LeavingSetupAtADiskPromptIsAnExit) {
    ToolRun run = RunCvinf("try " + Quote(kDemo) + " --copy-list " + Machine("CTRL+X ENTER"));
    EXPECT_EQ(run.out, "exit 2\n");
    EXPECT_EQ(run.exitCode, 2);
    // Files from disk 1 are copied before the first prompt, and leaving there does not remove
    // them.
    EXPECT_TRUE(fs::exists(dir / "c/LEARN/LLUM.EXE"));
}

TEST_F(CopyListTool, AFatalErrorOfTheListIsAnExit) {
    std::string script = ReadFile(kDemo);
    const std::string header = "[list filestocopy]\n";
    size_t at = script.find(header);
    // Without this stop, npos + 19 would wrap to 18 and the row would be inserted at the wrong
    // place in the script.
    ASSERT_NE(at, std::string::npos);
    script.insert(at + header.size(), "1:*.TX$,\"*.LONG\",1\n");
    std::ofstream(dir / "SETUP.INF", std::ios::binary) << script;
    ToolRun run =
        RunCvinf("try " + Quote((dir / "SETUP.INF").string()) + " --copy-list " + Machine(""));
    EXPECT_EQ(run.out, "exit 8\n");
    EXPECT_EQ(run.exitCode, 8);
}

}  // namespace
