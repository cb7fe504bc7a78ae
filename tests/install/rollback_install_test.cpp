// cvsetup --rollback over the whole demo installation, run as a user runs
// it: whatever way a run that does not go on ends (the user leaves at any
// question or disk prompt or on the closing screen, the key script runs
// out, a signal), the host tree afterwards is the tree before it, byte for
// byte with modes and times; a run killed after any of its changes is put
// back by --recover; a run that goes on keeps what it did.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/fat_tools.h"
#include "../support/tmux_session.h"
#include "../support/tree_snapshot.h"
#include "../support/video_keys_fixture.h"

namespace {

namespace fs = std::filesystem;
using tree_snapshot::Snapshot;

const fs::path kDisks = fs::path(CVSETUP_BINARY_DIR) / "demo";
const fs::path kMachine = fs::path(CVSETUP_SOURCE_DIR) / "examples/machine";

// The differences of two snapshots, by path, for a failure message.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
    std::string text;
    for (const auto& [path, what] : before) {
        auto found = after.find(path);
        if (found == after.end()) {
            text += "  gone: " + path + "\n";
        } else if (found->second != what) {
            text += "  changed: " + path + "\n";
        }
    }
    for (const auto& [path, what] : after) {
        if (before.count(path) == 0) {
            text += "  new: " + path + "\n";
        }
    }
    return text;
}

// The demo's disks and machine in a scratch directory: the host tree the
// run may change (the disks too: FORMAT and the same-drive mode write).
class RollbackInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = pio_test::ScratchDir("rollback");
        fs::remove_all(root_);
        fs::create_directories(root_ / "tree");
        fs::copy(kDisks, root_ / "tree/dist", fs::copy_options::recursive);
        fs::remove(root_ / "tree/dist/layout.stamp");
        fs::copy(kMachine, root_ / "tree/machine", fs::copy_options::recursive);
        state_ = root_ / "state";
    }
    void TearDown() override { fs::remove_all(root_); }

    // The run's command line; headless with keys, or a terminal run (no
    // --keys) when keys is null.
    std::vector<std::string> Command(const char* keys, const std::vector<std::string>& extra) {
        const fs::path dist = root_ / "tree/dist";
        std::vector<std::string> args = {
            pio_test::LauncherPath(),
            "--drive",
            "A:=" + (dist / "DISK1").string() + "," + (dist / "DISK2").string() + "," +
                (dist / "DISK3").string(),
            "--drive",
            "C:=" + (root_ / "tree/machine").string(),
            "--env",
            "PATH=C:\\DOS;C:\\LUMEN",
            "--env",
            "COMSPEC=C:\\COMMAND.COM",
            "--rollback-dir",
            state_.string(),
        };
        if (keys != nullptr) {
            const fs::path keysFile = root_ / ("keys-" + std::to_string(++runs_) + ".txt");
            pio_test::WriteFile(keysFile.string(), keys);
            args.push_back("--keys");
            args.push_back(keysFile.string());
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    pio_test::ProcessResult Run(const std::string& keys, const std::vector<std::string>& extra) {
        return pio_test::RunProgram(Command(keys.c_str(), extra));
    }
    std::map<std::string, std::string> Tree() { return Snapshot(root_ / "tree"); }
    std::vector<fs::path> Unfinished() {
        std::vector<fs::path> dirs;
        if (fs::exists(state_)) {
            for (const auto& entry : fs::directory_iterator(state_)) {
                dirs.push_back(entry.path());
            }
        }
        return dirs;
    }

    fs::path root_;
    fs::path state_;
    int runs_ = 0;
};

constexpr char kWholeInstall[] =
    "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER ENTER\n";

TEST_F(RollbackInstall, EveryWayOfLeavingEarlyLeavesTheTreeAsItWas) {
    const struct {
        const char* where;
        const char* keys;
        int exitCode;
        std::vector<std::string> faults;  // --fault values
    } kEndings[] = {
        {"welcome", "CTRL+X ENTER", 2, {}},
        {"before you begin", "ENTER CTRL+X ENTER", 2, {}},
        {"Lumen found", "ENTER ENTER CTRL+X ENTER", 2, {}},
        {"the directory question", "ENTER ENTER ENTER CTRL+X ENTER", 2, {}},
        {"the disk 2 prompt", "ENTER ENTER ENTER ENTER CTRL+X ENTER", 2, {}},
        {"the disk 3 prompt", "ENTER ENTER ENTER ENTER insert A: 2 ENTER CTRL+X ENTER", 2, {}},
        {"the closing screen",
         "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER CTRL+X ENTER",
         2,
         {}},
        {"the key script running out at the disk 2 prompt", "ENTER ENTER ENTER ENTER", 99, {}},
        {"the key script running out on the closing screen",
         "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER",
         99,
         {}},
        // Exit Setup (the last item) in each kind of error dialog.
        {"a write error in the middle of a file",
         "ENTER ENTER ENTER ENTER END ENTER ENTER",
         2,
         {"write:C:3"}},
        {"a file that cannot be created",
         "ENTER ENTER ENTER ENTER END ENTER ENTER",
         2,
         {"create:C:4"}},
        {"a read error on a source disk",
         "ENTER ENTER ENTER ENTER insert A: 2 ENTER END ENTER ENTER",
         2,
         {"read:A:30+"}},
        {"renames on C: that keep failing after the copy",
         "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER ENTER END ENTER ENTER",
         2,
         {"rename:C:1+"}},
        // A fatal error once copying has begun: Retry after a write error,
        // then the source cannot be put back where the file began.
        {"a fatal error after copying began",
         "ENTER ENTER ENTER ENTER ENTER",
         30,
         {"write:C:1", "seek:A:1+"}},
    };
    const auto before = Tree();
    for (const auto& ending : kEndings) {
        SCOPED_TRACE(ending.where);
        std::vector<std::string> extra = {"--rollback"};
        for (const std::string& fault : ending.faults) {
            extra.push_back("--fault");
            extra.push_back(fault);
        }
        pio_test::ProcessResult result = Run(ending.keys, extra);
        EXPECT_EQ(result.err.find("never reached"), std::string::npos) << result.err;
        EXPECT_EQ(result.exitCode, ending.exitCode) << result.err;
        EXPECT_NE(result.err.find("rolled back"), std::string::npos) << result.err;
        auto after = Tree();
        EXPECT_TRUE(after == before) << Differences(before, after);
        EXPECT_TRUE(Unfinished().empty());
    }
}

TEST_F(RollbackInstall, OverAnEarlierInstallationTheEarlierFilesComeBack) {
    pio_test::ProcessResult first = Run(kWholeInstall, {});
    ASSERT_EQ(first.exitCode, 1) << first.err;
    ASSERT_TRUE(fs::exists(root_ / "tree/machine/LUMEN/LUM.BAK"));
    // Older backups and a changed copy of the installation: all must stay.
    pio_test::WriteFile((root_ / "tree/machine/LUMEN/LUM.BAK").string(), "an older backup\r\n");
    pio_test::WriteFile((root_ / "tree/machine/LEARN/README.TXT").string(), "edited\r\n");
    const auto before = Tree();
    for (const char* keys :
         {"ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER CTRL+X ENTER",
          "ENTER ENTER ENTER ENTER insert A: 2 ENTER CTRL+X ENTER"}) {
        SCOPED_TRACE(keys);
        pio_test::ProcessResult result = Run(keys, {"--rollback"});
        EXPECT_EQ(result.exitCode, 2) << result.err;
        auto after = Tree();
        EXPECT_TRUE(after == before) << Differences(before, after);
    }
}

TEST_F(RollbackInstall, ARunThatGoesOnKeepsItsChangesUnlessAlwaysIsAsked) {
    pio_test::ProcessResult plain = Run(kWholeInstall, {});
    ASSERT_EQ(plain.exitCode, 1) << plain.err;
    const fs::path learn = root_ / "tree/machine/LEARN";
    std::map<std::string, std::string> installed;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "tree/machine")) {
        if (entry.is_regular_file()) {
            installed[entry.path().string()] =
                pio_test::ReadFile(entry.path().string()) + " " +
                std::to_string(static_cast<int>(fs::status(entry.path()).permissions()));
        }
    }
    // Back to the tree before, then the same run with --rollback.
    fs::remove_all(root_ / "tree");
    SetUp();
    pio_test::ProcessResult kept = Run(kWholeInstall, {"--rollback"});
    ASSERT_EQ(kept.exitCode, 1) << kept.err;
    for (const auto& [path, what] : installed) {
        EXPECT_EQ(pio_test::ReadFile(path) + " " +
                      std::to_string(static_cast<int>(fs::status(path).permissions())),
                  what)
            << path;
    }
    EXPECT_TRUE(fs::exists(learn));
    EXPECT_TRUE(Unfinished().empty()) << "nothing is left to undo";

    fs::remove_all(root_ / "tree");
    SetUp();
    const auto before = Tree();
    pio_test::ProcessResult always = Run(kWholeInstall, {"--rollback=always"});
    ASSERT_EQ(always.exitCode, 1) << always.err;
    EXPECT_NE(always.err.find("(rolled back)"), std::string::npos) << always.err;
    auto after = Tree();
    EXPECT_TRUE(after == before) << Differences(before, after);
    EXPECT_TRUE(Unfinished().empty()) << "every step of the undo was made";
}

TEST_F(RollbackInstall, TheJournalListsWhatWasUndone) {
    const fs::path journal = root_ / "journal.txt";
    pio_test::ProcessResult result =
        Run("ENTER ENTER ENTER ENTER CTRL+X ENTER", {"--rollback", "--journal", journal.string()});
    ASSERT_EQ(result.exitCode, 2) << result.err;
    std::string text = pio_test::ReadFile(journal.string());
    EXPECT_NE(text.find("made directory C:\\LEARN"), std::string::npos) << text;
    EXPECT_NE(
        text.find("rolled back: removed directory " + (root_ / "tree/machine/LEARN").string()),
        std::string::npos)
        << text;
}

// A run killed (as SIGKILL or a power cut ends it) right after each of its
// changes in turn leaves its rollback directory; --recover puts the tree
// back every time, and until then no run on those drives is allowed.
TEST_F(RollbackInstall, ARunKilledAfterAnyChangeIsRecovered) {
    const auto before = Tree();
    const std::string keys =
        "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER CTRL+X ENTER\n";
    bool finished = false;
    int stops = 0;
    for (int n = 1; !finished && n < 2000; ++n) {
        SCOPED_TRACE("stop after change " + std::to_string(n));
        pio_test::ProcessResult result =
            Run(keys, {"--rollback", "--stop-after-change", std::to_string(n)});
        std::vector<fs::path> left = Unfinished();
        if (result.exitCode == 2) {
            finished = true;  // fewer changes than n: the run ended and undid itself
            EXPECT_TRUE(left.empty());
            continue;
        }
        ++stops;
        ASSERT_EQ(left.size(), 1u) << result.err;
        if (n == 1) {
            pio_test::ProcessResult refused = Run(keys, {"--rollback"});
            EXPECT_EQ(refused.exitCode, 66);
            EXPECT_NE(refused.err.find(left[0].string()), std::string::npos) << refused.err;
            pio_test::ProcessResult plain = Run(keys, {});
            EXPECT_EQ(plain.exitCode, 66) << "refused with or without --rollback";
        }
        pio_test::ProcessResult recovered =
            pio_test::RunProgram({pio_test::LauncherPath(), "--recover", left[0].string()});
        EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
        auto after = Tree();
        ASSERT_TRUE(after == before) << Differences(before, after);
        EXPECT_TRUE(Unfinished().empty());
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(stops, 30);
}

TEST_F(RollbackInstall, RecoverLeavesAFileChangedByHandAndNamesIt) {
    pio_test::ProcessResult first = Run(kWholeInstall, {});
    ASSERT_EQ(first.exitCode, 1) << first.err;
    // A second run over the first, killed late: its backups and copies are
    // made; then the user edits one of the files it wrote.
    pio_test::ProcessResult stopped =
        Run("ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER CTRL+X ENTER\n",
            {"--rollback", "--stop-after-change", "60"});
    ASSERT_NE(stopped.exitCode, 2) << "the run has more than 60 changes";
    std::vector<fs::path> left = Unfinished();
    ASSERT_EQ(left.size(), 1u);
    const fs::path readme = root_ / "tree/machine/LEARN/README.TXT";
    pio_test::WriteFile(readme.string(), "my own notes\r\n");
    pio_test::ProcessResult recovered =
        pio_test::RunProgram({pio_test::LauncherPath(), "--recover", left[0].string()});
    EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
    EXPECT_NE(recovered.out.find("left " + readme.string() + " as it is"), std::string::npos)
        << recovered.out;
    EXPECT_EQ(pio_test::ReadFile(readme.string()), "my own notes\r\n");
}

// C: a FAT16 hard-disk image holding Lumen: the image file is put back
// whole, whether the run ends early or is killed and recovered.
// The demo machine's C: as a FAT16 hard-disk image made by the tools, in
// place of its directory; the image's path.
std::string MakeImageDriveC(const fs::path& tree) {
    const std::string img = (tree / "HDD.IMG").string();
    EXPECT_EQ(dos_test::RunTool("mkfs.fat -C -F 16 " + dos_test::Quote(img) + " 16384").exit, 0);
    EXPECT_EQ(dos_test::RunTool("cd " + dos_test::Quote((tree / "machine").string()) +
                                " && mcopy -s -m -i " + dos_test::Quote(img) + " * ::")
                  .exit,
              0);
    fs::remove_all(tree / "machine");
    return img;
}

TEST_F(RollbackInstall, AnImageDriveIsPutBackWhole) {
    REQUIRE_FAT_TOOLS();
    const std::string img = MakeImageDriveC(root_ / "tree");
    const auto before = Tree();
    auto onImage = [&](const std::string& keys, std::vector<std::string> extra) {
        std::vector<std::string> args = Command(keys.c_str(), extra);
        for (std::string& arg : args) {
            if (arg.rfind("C:=", 0) == 0) {
                arg = "C:=" + img + ",fixed";
            }
        }
        return pio_test::RunProgram(args);
    };
    pio_test::ProcessResult early = onImage(
        "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER CTRL+X ENTER", {"--rollback"});
    EXPECT_EQ(early.exitCode, 2) << early.err;
    auto after = Tree();
    EXPECT_TRUE(after == before) << Differences(before, after);
    for (int n : {1, 5, 20, 40}) {
        SCOPED_TRACE("stop after change " + std::to_string(n));
        pio_test::ProcessResult stopped =
            onImage(kWholeInstall, {"--rollback", "--stop-after-change", std::to_string(n)});
        std::vector<fs::path> left = Unfinished();
        ASSERT_EQ(left.size(), 1u) << stopped.err;
        pio_test::ProcessResult recovered =
            pio_test::RunProgram({pio_test::LauncherPath(), "--recover", left[0].string()});
        EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
        after = Tree();
        EXPECT_TRUE(after == before) << Differences(before, after);
    }
}

// After a stop, an image changed by another tool is someone else's: the
// recovery leaves it as it is and names it, as it does a file. And a redo
// log a stop in the middle of a commit left beside the image belongs to the
// run: it goes with the restore, so that it is never replayed over the
// image as it was.
TEST_F(RollbackInstall, AnImageIsRestoredOnlyWhileItIsTheRunsAndWithoutItsRedoLog) {
    REQUIRE_FAT_TOOLS();
    const std::string img = MakeImageDriveC(root_ / "tree");
    const auto before = Tree();
    std::vector<std::string> args =
        Command(kWholeInstall, {"--rollback", "--stop-after-change", "30"});
    for (std::string& arg : args) {
        if (arg.rfind("C:=", 0) == 0) {
            arg = "C:=" + img + ",fixed";
        }
    }
    pio_test::ProcessResult stopped = pio_test::RunProgram(args);
    std::vector<fs::path> left = Unfinished();
    ASSERT_EQ(left.size(), 1u) << stopped.err;
    pio_test::WriteFile((root_ / "redo-like").string(), "a redo log cut short\n");
    fs::copy_file(root_ / "redo-like", img + ".redo");
    pio_test::ProcessResult recovered =
        pio_test::RunProgram({pio_test::LauncherPath(), "--recover", left[0].string()});
    EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
    auto after = Tree();
    EXPECT_TRUE(after == before) << Differences(before, after);

    pio_test::RunProgram(args);
    left = Unfinished();
    ASSERT_EQ(left.size(), 1u);
    pio_test::WriteFile((root_ / "NOTE.TXT").string(), "my own note\r\n");
    ASSERT_EQ(dos_test::RunTool("mcopy -i " + dos_test::Quote(img) + " " +
                                dos_test::Quote((root_ / "NOTE.TXT").string()) + " ::NOTE.TXT")
                  .exit,
              0);
    const std::string edited = pio_test::ReadFile(img);
    recovered = pio_test::RunProgram({pio_test::LauncherPath(), "--recover", left[0].string()});
    EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
    EXPECT_NE(recovered.out.find("left " + img + " as it is"), std::string::npos) << recovered.out;
    EXPECT_TRUE(pio_test::ReadFile(img) == edited) << "the image as the other tool left it";
}

TEST_F(RollbackInstall, ASignalWhileADialogWaitsInATerminalIsUndoneFirst) {
    if (!tmux_test::Session::Available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const auto before = Tree();
    // The inner shell writes its process number and becomes cvsetup, so
    // the test can signal exactly that process.
    const fs::path pidFile = root_ / "cvsetup.pid";
    std::string inner = "echo $$ > " + tmux_test::Quote(pidFile.string()) + "; exec";
    for (const std::string& arg : Command(nullptr, {"--rollback"})) {
        inner += " " + tmux_test::Quote(arg);
    }
    const std::string command =
        "TERM=xterm-256color sh -c " + tmux_test::Quote(inner) + "; echo EXIT=$?; sleep 60";
    tmux_test::Session tmux("cvsetup-rollback");
    ASSERT_TRUE(tmux.Start(command, 80, 27));
    ASSERT_TRUE(tmux.WaitFor("Welcome to Setup for Learning Lumen")) << tmux.Capture();
    for (const char* title : {"Before You Begin", "Lumen Found", "Choose a Directory"}) {
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor(title)) << tmux.Capture();
    }
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Please insert Learning Lumen Disk 2")) << tmux.Capture();
    ASSERT_TRUE(fs::exists(root_ / "tree/machine/LEARN"));
    // While the run waits, its rollback directory is not a killed run's: a
    // second run on its drives is told to wait, and --recover, which would
    // undo the run under its feet, is refused and changes nothing.
    const auto during = Tree();
    std::vector<fs::path> live = Unfinished();
    ASSERT_EQ(live.size(), 1u);
    pio_test::ProcessResult second = Run("ENTER", {});
    EXPECT_EQ(second.exitCode, 66);
    EXPECT_NE(second.err.find("a run in progress"), std::string::npos) << second.err;
    pio_test::ProcessResult recover =
        pio_test::RunProgram({pio_test::LauncherPath(), "--recover", live[0].string()});
    EXPECT_EQ(recover.exitCode, 66);
    EXPECT_NE(recover.err.find("still in progress"), std::string::npos) << recover.err;
    EXPECT_TRUE(Tree() == during) << Differences(during, Tree());
    const pid_t pid = static_cast<pid_t>(std::stol(pio_test::ReadFile(pidFile.string())));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(tmux.WaitFor("EXIT=143", true)) << tmux.Capture(true);
    auto after = Tree();
    EXPECT_TRUE(after == before) << Differences(before, after);
    EXPECT_TRUE(Unfinished().empty());
}

// Two runs with --rollback started together on the same drives: whichever
// way they meet, no two run over each other (one is refused, or both are),
// and the tree afterwards is the tree before.
TEST_F(RollbackInstall, TwoRunsStartedTogetherNeverRunOverEachOther) {
    const auto before = Tree();
    const std::string keys =
        "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER CTRL+X ENTER\n";
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        std::vector<std::string> commands[2] = {Command(keys.c_str(), {"--rollback"}),
                                                Command(keys.c_str(), {"--rollback"})};
        pid_t pids[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            pids[i] = fork();
            ASSERT_GE(pids[i], 0);
            if (pids[i] == 0) {
                std::FILE* in = std::freopen("/dev/null", "r", stdin);
                std::FILE* out = std::freopen("/dev/null", "w", stdout);
                std::FILE* err = std::freopen("/dev/null", "w", stderr);
                (void)in;
                (void)out;
                (void)err;
                std::vector<char*> argv;
                for (std::string& arg : commands[i]) {
                    argv.push_back(arg.data());
                }
                argv.push_back(nullptr);
                setsid();
                execv(argv[0], argv.data());
                _exit(127);
            }
        }
        int codes[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
            codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        for (int code : codes) {
            EXPECT_TRUE(code == 2 || code == 66) << code;
        }
        auto after = Tree();
        ASSERT_TRUE(after == before) << Differences(before, after);
        EXPECT_TRUE(Unfinished().empty());
    }
}

// Closing the terminal while a dialog waits: the run sees its terminal go
// and ends, and the hang-up arrives as it ends, while the undo runs; the
// undo is finished all the same (the process ends by the signal after it).
TEST_F(RollbackInstall, ClosingTheTerminalWhileADialogWaitsIsUndone) {
    if (!tmux_test::Session::Available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const auto before = Tree();
    // A shell in the window runs cvsetup as its child (as a user's shell
    // does): the shell gets the hang-up first, cvsetup when the shell has
    // gone, by then after it saw its terminal go.
    const fs::path pidFile = root_ / "shell.pid";
    std::string inner = "echo $$ > " + tmux_test::Quote(pidFile.string()) + ";";
    for (const std::string& arg : Command(nullptr, {"--rollback"})) {
        inner += " " + tmux_test::Quote(arg);
    }
    inner += "; echo EXIT=$?";
    tmux_test::Session tmux("cvsetup-rollback-close");
    ASSERT_TRUE(tmux.Start("TERM=xterm-256color sh -c " + tmux_test::Quote(inner), 80, 27));
    ASSERT_TRUE(tmux.WaitFor("Welcome to Setup for Learning Lumen")) << tmux.Capture();
    for (const char* title : {"Before You Begin", "Lumen Found", "Choose a Directory"}) {
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor(title)) << tmux.Capture();
    }
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Please insert Learning Lumen Disk 2")) << tmux.Capture();
    ASSERT_TRUE(fs::exists(root_ / "tree/machine/LEARN"));
    const std::string shell = pio_test::ReadFile(pidFile.string());
    const std::string children =
        pio_test::ReadFile("/proc/" + std::to_string(std::stol(shell)) + "/task/" +
                           std::to_string(std::stol(shell)) + "/children");
    ASSERT_FALSE(children.empty()) << "cvsetup runs under the shell";
    const pid_t pid = static_cast<pid_t>(std::stol(children));
    tmux.Close();
    ASSERT_TRUE(test_wait::WaitUntil([&] { return kill(pid, 0) != 0; })) << "the run ends";
    auto after = Tree();
    EXPECT_TRUE(after == before) << Differences(before, after);
    EXPECT_TRUE(Unfinished().empty());
}

}  // namespace
