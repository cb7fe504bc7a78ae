// The rollback: every change the DOS file services make to the host is
// undone, newest first, from what was saved before it; a run killed at any
// change is undone from its rollback directory; paths changed since by
// someone else are left as they are.
#include "machine/rollback.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/dos_machine_fixture.h"
#include "../support/fat_tools.h"
#include "../support/tree_snapshot.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;
namespace fs = std::filesystem;
using tree_snapshot::Snapshot;

void MakeOldTree(const std::string& c) {
    WriteHostFile(c + "/LUM/LUM.INI", "[lumen]\r\nLOAD=X\r\n");
    WriteHostFile(c + "/LUM/LUM.BAK", "old backup");
    WriteHostFile(c + "/LUM/README.TXT", "read me");
    WriteHostFile(c + "/OLD/KEEP.TXT", "keep");
    WriteHostFile(c + "/EMPTY/GONE.TXT", "gone");
    WriteHostFile(c + "/RO.TXT", "read-only");
    chmod((c + "/RO.TXT").c_str(), 0444);
    fs::create_directories(c + "/BARE");
    ASSERT_EQ(symlink("README.TXT", (c + "/LUM/LINK.TXT").c_str()), 0);
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (c + "/LUM/LUM.INI").c_str(), old, 0);
}

// A run's worth of changes of every kind, over new and old files.
void MakeChanges() {
    ASSERT_EQ(dos::DosMakeDir("C:\\LEARN"), 0);
    int h = dos::DosCreate("C:\\LEARN\\A.TXT", 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::DosWrite(h, "new file", 8), 8);
    ASSERT_EQ(dos::DosClose(h), 0);
    ASSERT_EQ(dos::DosRename("C:\\LEARN\\A.TXT", "C:\\LEARN\\B.TXT"), 0);
    // The LUM.INI edit: a new file beside it, the old one out of the way.
    h = dos::DosCreate("C:\\LUM\\CVSETUP.TMP", 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::DosWrite(h, "[lumen]\r\nLOAD=\r\n", 16), 16);
    ASSERT_EQ(dos::DosClose(h), 0);
    ASSERT_EQ(dos::DosRename("C:\\LUM\\LUM.INI", "C:\\LUM\\LUM.OLD"), 0);
    ASSERT_EQ(dos::DosRename("C:\\LUM\\CVSETUP.TMP", "C:\\LUM\\LUM.INI"), 0);
    ASSERT_EQ(dos::DosDelete("C:\\LUM\\LUM.OLD"), 0);
    // A backup written over, an old file cut and dated, a link deleted.
    h = dos::DosCreate("C:\\LUM\\LUM.BAK", 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::DosWrite(h, "new backup", 10), 10);
    ASSERT_EQ(dos::DosClose(h), 0);
    h = dos::DosOpen("C:\\LUM\\README.TXT", dos::kOpenReadWrite);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::DosChangeSize(h, 2), 0);
    ASSERT_EQ(dos::DosSetFileTime(h, (20 << 9) | (1 << 5) | 1, 0), 0);
    ASSERT_EQ(dos::DosClose(h), 0);
    ASSERT_EQ(dos::DosDelete("C:\\LUM\\LINK.TXT"), 0);
    ASSERT_EQ(dos::DosSetAttributes("C:\\RO.TXT", 0), 0);
    ASSERT_EQ(dos::DosDelete("C:\\RO.TXT"), 0);
    // A directory emptied and removed, another renamed.
    ASSERT_EQ(dos::DosDelete("C:\\EMPTY\\GONE.TXT"), 0);
    ASSERT_EQ(dos::DosRemoveDir("C:\\EMPTY"), 0);
    ASSERT_EQ(dos::DosRename("C:\\OLD", "C:\\OLDER"), 0);
    h = dos::DosCreate("C:\\OLDER\\KEEP.TXT", 0);  // replaces a moved old file
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::DosWrite(h, "x", 1), 1);
    ASSERT_EQ(dos::DosClose(h), 0);
    ASSERT_EQ(dos::DosRemoveDir("C:\\BARE"), 0);
}

class RollbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c_ = temp_.Dir("c");
        base_ = temp_.path() + "/state";
        MakeOldTree(c_);
        before_ = Snapshot(c_);
        BootDrives({Fixed('C', c_)});
    }
    void TearDown() override { (void)machine::RollbackFinish(false); }

    // A child run that begins a rollback of C:, makes C:\NEW and is killed
    // there, leaving its rollback directory behind; waited for.
    void KillARunAfterMakingNew() {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string childError;
            if (!machine::RollbackBegin(base_, {c_}, &childError)) {
                _exit(3);
            }
            ASSERT_EQ(dos::DosMakeDir("C:\\NEW"), 0);
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }

    TempDir temp_;
    std::string c_;
    std::string base_;
    std::map<std::string, std::string> before_;
};

TEST_F(RollbackTest, UndoPutsEveryChangedPathBack) {
    std::string error;
    ASSERT_TRUE(machine::RollbackBegin(base_, {c_}, &error)) << error;
    MakeChanges();
    ASSERT_NE(Snapshot(c_), before_);
    machine::RollbackReport report = machine::RollbackFinish(true);
    EXPECT_TRUE(report.failures.empty()) << report.failures.front();
    EXPECT_TRUE(report.leftAlone.empty());
    EXPECT_FALSE(report.undone.empty());
    EXPECT_EQ(Snapshot(c_), before_);
    EXPECT_TRUE(fs::is_empty(base_)) << "a finished rollback leaves no directory";
}

TEST_F(RollbackTest, WithoutUndoTheChangesStayAndTheDirectoryGoes) {
    std::string error;
    ASSERT_TRUE(machine::RollbackBegin(base_, {c_}, &error)) << error;
    MakeChanges();
    auto after = Snapshot(c_);
    machine::RollbackReport report = machine::RollbackFinish(false);
    EXPECT_TRUE(report.undone.empty());
    EXPECT_EQ(Snapshot(c_), after);
    EXPECT_TRUE(fs::is_empty(base_));
}

TEST_F(RollbackTest, APathChangedSinceBySomeoneElseIsLeftAndNamed) {
    std::string error;
    ASSERT_TRUE(machine::RollbackBegin(base_, {c_}, &error)) << error;
    MakeChanges();
    WriteHostFile(c_ + "/LUM/LUM.INI", "edited by hand");
    machine::RollbackReport report = machine::RollbackFinish(true);
    // The renames in and out of LUM.INI cannot be undone; the old bytes stay
    // where the run had moved them, and both paths are named.
    EXPECT_EQ(report.leftAlone,
              (std::vector<std::string>{c_ + "/LUM/LUM.INI", c_ + "/LUM/LUM.OLD"}));
    EXPECT_EQ(ReadHostFile(c_ + "/LUM/LUM.INI"), "edited by hand");
    auto expected = before_;
    auto now = Snapshot(c_);
    expected["LUM/LUM.OLD"] = expected["LUM/LUM.INI"];
    expected.erase("LUM/LUM.INI");
    now.erase("LUM/LUM.INI");
    EXPECT_EQ(now, expected) << "everything else is put back";
}

TEST_F(RollbackTest, TheRollbackDirectoryMustLieOutsideEveryDrive) {
    std::string error;
    EXPECT_FALSE(machine::RollbackBegin(c_ + "/state", {c_}, &error));
    EXPECT_NE(error.find("outside every drive"), std::string::npos) << error;
    EXPECT_FALSE(machine::RollbackActive());
}

// A run killed right after each of its changes in turn (as SIGKILL or a
// power cut would end it) is undone from the directory it left.
TEST_F(RollbackTest, ARunKilledAfterAnyChangeIsRecoveredExactly) {
    std::string error;
    ASSERT_TRUE(machine::RollbackBegin(base_, {c_}, &error)) << error;
    MakeChanges();
    (void)machine::RollbackFinish(true);
    ASSERT_EQ(Snapshot(c_), before_);
    // Writes, creates and the rest: count them from a run that stops never.
    long total = 0;
    for (long n = 1;; ++n) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            machine::SetStopAfterChange(n);
            std::string childError;
            if (!machine::RollbackBegin(base_, {c_}, &childError)) {
                _exit(3);
            }
            MakeChanges();
            _exit(::testing::Test::HasFailure() ? 4 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::vector<std::string> left = machine::UnfinishedRollbacks(base_, {c_});
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "stop after change " << n;
            ASSERT_EQ(left.size(), 1u);
            total = n - 1;
            // The whole run went through: recovering it undoes it all too.
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << n;
            ASSERT_EQ(left.size(), 1u) << "a killed run leaves its directory, change " << n;
        }
        machine::RollbackReport report;
        ASSERT_TRUE(machine::RollbackRecover(left[0], &report, &error)) << error;
        EXPECT_TRUE(report.failures.empty()) << n << ": " << report.failures.front();
        EXPECT_TRUE(report.leftAlone.empty()) << n << ": " << report.leftAlone.front();
        ASSERT_EQ(Snapshot(c_), before_) << "after a stop at change " << n;
        EXPECT_TRUE(machine::UnfinishedRollbacks(base_, {c_}).empty());
        if (WIFEXITED(status)) {
            break;
        }
    }
    EXPECT_GT(total, 20);
}

// The directory of a run still going is found as unfinished, but is not
// the directory of a killed run: a recovery of it is refused and changes
// nothing (it would undo the run under its feet), and two recoveries of one
// killed run never run at once.
TEST_F(RollbackTest, ARunStillGoingIsNotRecovered) {
    std::string error;
    ASSERT_TRUE(machine::RollbackBegin(base_, {c_}, &error)) << error;
    MakeChanges();
    const auto during = Snapshot(c_);
    const std::string dir = machine::RollbackDirectory();
    EXPECT_EQ(machine::UnfinishedRollbacks(base_, {c_}).size(), 0u) << "the run's own";
    EXPECT_TRUE(machine::RollbackInProgress(dir));
    machine::RollbackReport report;
    EXPECT_FALSE(machine::RollbackRecover(dir, &report, &error));
    EXPECT_NE(error.find("still in progress"), std::string::npos) << error;
    EXPECT_EQ(Snapshot(c_), during);
    ASSERT_TRUE(fs::exists(dir));
    report = machine::RollbackFinish(true);
    EXPECT_TRUE(report.failures.empty()) << report.failures.front();
    EXPECT_EQ(Snapshot(c_), before_);
    EXPECT_FALSE(machine::RollbackInProgress(dir));
}

TEST_F(RollbackTest, AKilledRunsDirectoryIsNotInProgress) {
    ASSERT_NO_FATAL_FAILURE(KillARunAfterMakingNew());
    std::vector<std::string> left = machine::UnfinishedRollbacks(base_, {c_});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(machine::RollbackInProgress(left[0]));
    machine::RollbackReport report;
    std::string error;
    EXPECT_TRUE(machine::RollbackRecover(left[0], &report, &error)) << error;
    EXPECT_FALSE(fs::exists(c_ + "/NEW"));
}

// A symbolic link whose target is missing is no file to DOS, so a create
// or a make-directory of its name is one of a new entry; whether or not the
// change goes through, the undo puts the link back, never removes it.
TEST_F(RollbackTest, ALinkToAMissingFileComesBackWhateverTheRunDidAtItsName) {
    ASSERT_EQ(symlink("MISSING.TXT", (c_ + "/LUM/GHOST.TXT").c_str()), 0);
    ASSERT_EQ(symlink("MISSING", (c_ + "/GHOSTDIR").c_str()), 0);
    const auto before = Snapshot(c_);
    std::string error;
    ASSERT_TRUE(machine::RollbackBegin(base_, {c_}, &error)) << error;
    int h = dos::DosCreate("C:\\LUM\\GHOST.TXT", 0);
    if (h >= 0) {
        EXPECT_EQ(dos::DosWrite(h, "x", 1), 1);
        EXPECT_EQ(dos::DosClose(h), 0);
    }
    (void)dos::DosMakeDir("C:\\GHOSTDIR");  // made or refused: either way undone
    machine::RollbackReport report = machine::RollbackFinish(true);
    EXPECT_TRUE(report.failures.empty()) << report.failures.front();
    EXPECT_EQ(Snapshot(c_), before);
}

TEST_F(RollbackTest, UnfinishedDirectoriesAreFoundByTheDrivesTheyName) {
    std::string other = temp_.Dir("other");
    ASSERT_NO_FATAL_FAILURE(KillARunAfterMakingNew());
    EXPECT_EQ(machine::UnfinishedRollbacks(base_, {c_}).size(), 1u);
    EXPECT_EQ(machine::UnfinishedRollbacks(base_, {c_ + "/LUM"}).size(), 1u) << "inside";
    EXPECT_EQ(machine::UnfinishedRollbacks(base_, {temp_.path()}).size(), 1u) << "around";
    EXPECT_TRUE(machine::UnfinishedRollbacks(base_, {other}).empty());
    machine::RollbackReport report;
    std::string error;
    ASSERT_TRUE(
        machine::RollbackRecover(machine::UnfinishedRollbacks(base_, {c_})[0], &report, &error));
    EXPECT_FALSE(fs::exists(c_ + "/NEW"));
}

}  // namespace

namespace {

// Writes on the disk in A: that FORMAT added, undoes the run and checks that
// the tree below root is the tree before it (the rollback directory aside).
void WriteOnTheNewDiskAndUndo(const std::string& root,
                              const std::map<std::string, std::string>& before) {
    int h = dos::DosCreate("A:\\NEW.TXT", 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::DosWrite(h, "on the new disk", 15), 15);
    ASSERT_EQ(dos::DosClose(h), 0);
    machine::RollbackReport report = machine::RollbackFinish(true);
    EXPECT_TRUE(report.failures.empty()) << report.failures.front();
    auto after = Snapshot(root);
    after.erase("state");
    EXPECT_EQ(after, before);
}

// FORMAT's new blank disk is a directory beside the drive's first disk: the
// undo removes it with what was written on it.
TEST(RollbackFormat, TheBlankDisksFormatAddedGoAway) {
    TempDir temp;
    std::string c = temp.Dir("c");
    std::string floppy = temp.Dir("floppy");
    WriteHostFile(c + "/COMMAND.COM", "interpreter");
    WriteHostFile(c + "/DOS/FORMAT.COM", "format");
    WriteHostFile(floppy + "/OLD.TXT", "keep me");
    machine::Config config;
    config.drives = {Removable('A', {floppy}, 1), Fixed('C', c)};
    config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS"}};
    std::string error;
    ASSERT_TRUE(machine::Boot(config, &error)) << error;
    const auto before = Snapshot(temp.path());
    ASSERT_TRUE(machine::RollbackBegin(temp.path() + "/state", {c, floppy}, &error)) << error;
    ASSERT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "C:\\DOS\\FORMAT A:"), 0);
    ASSERT_EQ(machine::DriveHostDirectory('A'), floppy + "-format-1");
    WriteOnTheNewDiskAndUndo(temp.path(), before);
}

// On a drive of disk images FORMAT's new blank disk is a new image file
// beside the first: the undo removes it too, with what was written on it.
TEST(RollbackFormat, TheBlankImagesFormatAddedGoAway) {
    REQUIRE_FAT_TOOLS();
    TempDir temp;
    std::string c = temp.Dir("c");
    std::string floppies = temp.Dir("floppies");
    WriteHostFile(c + "/COMMAND.COM", "interpreter");
    WriteHostFile(c + "/DOS/FORMAT.COM", "format");
    const std::string first = floppies + "/DISK1.IMG";
    ASSERT_EQ(RunTool("mkfs.fat -C " + Quote(first) + " 1440").exit, 0);
    machine::Config config;
    config.drives = {Removable('A', {first}, 1), Fixed('C', c)};
    config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS"}};
    std::string error;
    ASSERT_TRUE(machine::Boot(config, &error)) << error;
    const auto before = Snapshot(temp.path());
    ASSERT_TRUE(machine::RollbackBegin(temp.path() + "/state", {c, first}, &error)) << error;
    ASSERT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "C:\\DOS\\FORMAT A:"), 0);
    ASSERT_TRUE(fs::exists(floppies + "/DISK1-2.IMG"));
    WriteOnTheNewDiskAndUndo(temp.path(), before);
}

}  // namespace
