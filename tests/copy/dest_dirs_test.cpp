// Destination directories: MakeFullPath on the path's own drive and its
// refusals, EnsureDestDir with the create-directory dialog, and
// PrepareDestination on a root and on a deeper path.
#include "copy/dest_dirs.h"

#include <cstring>
#include <string>

#include "copy_fixture.h"
#include "machine/dos_files.h"

namespace {

using copy_test::CopyMachine;
using copy_test::Exists;
using copy_test::MakeSetup;

// The bodies passed to Run are lambdas that capture nothing, so they hand their findings to the
// assertions through these globals. Result is not reset between tests: a body that ends setup
// before its assignment leaves the previous value, which is why the tests expecting an early exit
// check the exit code or the screen instead.
int Result = -100;
int DriveAfter = -1;
std::string Current;
std::string Dpath;

// The drive number counts from 1, so 4 is D:. The text comes back without drive letter or leading
// backslash, as in "A\B", and a failed query gives "?", which cannot match a directory name.
std::string CurrentDirOf(int drive) {
    char buffer[kPathBufferSize];
    if (dos::DosGetCurrentDir(drive, buffer, sizeof buffer) != 0)
        return "?";
    return buffer;
}

// Carries the path of the current loop pass into the body, and has to be set before Run.
std::string Argument;

CopyMachine WithDriveD(const std::string& name) {
    CopyMachine setup = MakeSetup(name);
    setup.AddDrive('D', machine::DriveKind::kFixed, {"d"});
    return setup;
}

TEST(PrepareDestination, ARootMakesNothingAndKeepsTheDrive) {
    CopyMachine setup = WithDriveD("prepare_root");
    copy_test::Outcome outcome = copy_test::Run(setup, "", [] {
        Result = PrepareDestination("D:\\");
        DriveAfter = dos::DosCurrentDrive();
        Dpath = GetVariable("DPATH");
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 1);
    // This number counts from 0, unlike the argument of CurrentDirOf, so 2 is C:.
    EXPECT_EQ(DriveAfter, 2);
    EXPECT_EQ(Dpath, "D:\\");
    // The root exists beforehand, so looking for it on disk would prove nothing; the journal shows
    // that no directory was made.
    for (const auto& entry : machine::Journal()) EXPECT_NE(entry.change, machine::Change::kDirMade);
}

TEST(PrepareDestination, ADeepPathIsMadeOnItsDriveAndTheCurrentDriveStays) {
    CopyMachine setup = WithDriveD("prepare_deep");
    copy_test::Outcome outcome = copy_test::Run(setup, "", [] {
        Result = PrepareDestination("D:\\A\\B\\");
        DriveAfter = dos::DosCurrentDrive();
        Dpath = GetVariable("DPATH");
        Current = CurrentDirOf(4);
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(DriveAfter, 2);
    EXPECT_EQ(Dpath, "D:\\A\\B\\");
    // DOS keeps a current directory for each drive, so D: can move to the new path while C: stays
    // the current drive.
    EXPECT_EQ(Current, "A\\B");
    EXPECT_TRUE(std::filesystem::is_directory(setup.Dir("d/A/B")));
}

TEST(PrepareDestination, AnUnmappedDriveIsTheUnknownError) {
    CopyMachine setup = MakeSetup("prepare_unmapped");
    copy_test::Outcome outcome =
        copy_test::Run(setup, "", [] { Result = PrepareDestination("Q:\\X\\"); });
    // Setup ends inside the call with this code, so there is no returned value to check.
    EXPECT_EQ(outcome.exitCode, 30);
    // The catalogue's message ends in a line feed, which the screen shows as
    // its character cell.
    EXPECT_EQ(outcome.rows[22], "Unknown Error (maybe in INF?)\u25D9") << copy_test::Dump(outcome);
}

TEST(MakeFullPath, WorksOnThePathsDriveNotTheCurrentOne) {
    CopyMachine setup = WithDriveD("full_other_drive");
    copy_test::Outcome outcome = copy_test::Run(setup, "", [] {
        Result = MakeFullPath("D:\\X\\Y\\");
        Current = CurrentDirOf(4);
        DriveAfter = dos::DosCurrentDrive();
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(Current, "X\\Y");
    EXPECT_EQ(DriveAfter, 2);
    EXPECT_TRUE(std::filesystem::is_directory(setup.Dir("d/X/Y")));
    // Had the path been made on the current drive, X would have appeared here.
    EXPECT_FALSE(Exists(setup.Dir("c/X")));
}

TEST(MakeFullPath, ADirectoryThatCannotBeMadeGivesZero) {
    CopyMachine setup = MakeSetup("full_blocked");
    // A plain file already holds the name FILE, so no directory can be made beneath it. The path
    // itself is well formed, so the caller gets 0 and setup goes on.
    copy_test::WriteFile(setup.Dir("c/FILE"), "a file where a directory should be");
    copy_test::Outcome outcome =
        copy_test::Run(setup, "", [] { Result = MakeFullPath("C:\\FILE\\SUB\\"); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
}

TEST(MakeFullPath, PathsOfAnotherFormEndWithBadFullPath) {
    // In order: no closing backslash, no backslash after the drive, a climb above the root after
    // one level, the same climb at once, a second drive inside the path, and no drive at all.
    const char* const kCases[] = {"C:\\A",    "C:A\\",       "C:\\A\\..\\..\\B\\",
                                  "C:\\..\\", "C:\\A\\D:\\", "\\A\\"};
    for (const char* path : kCases) {
        SCOPED_TRACE(path);
        CopyMachine setup = MakeSetup("full_bad");
        Argument = path;
        copy_test::Outcome outcome =
            copy_test::Run(setup, "", [] { Result = MakeFullPath(Argument.c_str()); });
        EXPECT_EQ(outcome.exitCode, 30);
        EXPECT_EQ(outcome.rows[22], "Bad full path '" + std::string(path) + "'.")
            << copy_test::Dump(outcome);
    }
}

TEST(EnsureDestDir, ADirectoryThatCannotBeMadeAsksUntilRetrySucceeds) {
    CopyMachine setup = MakeSetup("ensure_retry");
    copy_test::Outcome outcome = copy_test::Run(setup, "dump @DIR/dialog ENTER", [] {
        // The first attempt fails and raises the dialog; ENTER takes the default Retry, and the
        // second attempt makes the directory.
        machine::InjectFault(machine::Fault::kMakeDir, 'C', 1);
        // The dialog's screen prints DPATH, so EnsureDestDir has to put NEW there while asking and
        // restore KEPT afterwards.
        SetDestPath("C:\\KEPT\\");
        SetVariable("DPATH", DestPath);
        Result = EnsureDestDir("C:\\NEW\\");
        Dpath = GetVariable("DPATH");
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(copy_test::DumpedTitle(setup, "dialog"), "CREATEDIRERR C: C:\\NEW\\");
    EXPECT_TRUE(std::filesystem::is_directory(setup.Dir("c/NEW")));
    EXPECT_EQ(Dpath, "C:\\KEPT\\");
}

TEST(EnsureDestDir, QuittingTheDialogEndsSetup) {
    CopyMachine setup = MakeSetup("ensure_quit");
    // DOWN reaches Exit Setup only in the two-item menu; in the one with Ignore, the same keys
    // would choose Ignore.
    copy_test::Outcome outcome = copy_test::Run(setup, "DOWN ENTER ENTER", [] {
        machine::InjectFault(machine::Fault::kMakeDir, 'C', 1, true);
        EnsureDestDir("C:\\NEW\\");
    });
    EXPECT_EQ(outcome.exitCode, 2) << copy_test::Dump(outcome);
    EXPECT_FALSE(Exists(setup.Dir("c/NEW")));
}

TEST(EnsureDestDir, ADirectoryHoldingAFileIsNotMadeAgain) {
    CopyMachine setup = MakeSetup("ensure_present");
    copy_test::WriteFile(setup.Dir("c/OLD/F.TXT"), "x");
    copy_test::Outcome outcome = copy_test::Run(setup, "", [] {
        // With this fault set, trying to make OLD would raise the dialog, and the script has no
        // keys to answer it. A result of 1 therefore shows that the existing directory was
        // recognised.
        machine::InjectFault(machine::Fault::kMakeDir, 'C', 1, true);
        Result = EnsureDestDir("C:\\OLD\\");
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 1);
}

}  // namespace
