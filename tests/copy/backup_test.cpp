// The backup copy and the single-file copy: same bytes and time stamp, a
// missing file, an empty one, a name without a '.', the create and write
// failures with their dialogs, and a backup given up is never left cut.
#include "copy/backup.h"

#include <cstring>
#include <string>

#include "copy/copy_flags.h"
#include "copy_fixture.h"
#include "driver/setup_paths.h"
#include "machine/dos_files.h"

namespace {

using copy_test::CopyMachine;
using copy_test::Exists;
using copy_test::MakeSetup;
using copy_test::ReadFile;
using copy_test::WriteFile;

// These globals link each test with the body it hands to copy_test::Run: Name goes in, the rest
// come out. The lambdas capture nothing, so results have to pass through here.
int Result = -100;
std::string Name;
std::string Spath, Dpath, Sfile, Dfile;
// Source date and time come first, then the backup's date and time.
uint16_t Stamps[4];

// An unset variable reads as "(none)", which keeps it apart from an empty one and avoids building
// a string from null.
std::string Value(const char* name) {
    const char* value = GetVariable(name);
    return value == nullptr ? "(none)" : value;
}

void StampOf(const char* path, uint16_t* date, uint16_t* time) {
    int handle = dos::DosOpen(path, dos::kOpenRead);
    EXPECT_EQ(dos::DosGetFileTime(handle, date, time), 0);
    EXPECT_EQ(dos::DosClose(handle), 0);
}

void BackupBody() {
    SetVariable("SPATH", "A:\\SRC\\");
    SetVariable("DPATH", "C:\\DEST\\");
    SetDestPath("C:\\DEST\\");
    int handle = dos::DosOpen(("C:\\LUM\\" + Name).c_str(), dos::kOpenReadWrite);
    if (handle != -1) {
        EXPECT_EQ(dos::DosSetFileTime(handle, (12 << 9) | (3 << 5) | 4, (10 << 11) | (20 << 5) | 15), 0);
        EXPECT_EQ(dos::DosClose(handle), 0);
    }
    Result = BackupFile("C:\\LUM\\", Name.c_str(), kCopyNonVital);
    Spath = Value("SPATH");
    Dpath = Value("DPATH");
    Sfile = Value("SFILE");
    Dfile = Value("DFILE");
}

TEST(BackupFile, CopiesTheBytesAndTheTimeStampAndRestoresThePaths) {
    CopyMachine setup = MakeSetup("backup_lum");
    // 70000 bytes is more than a 16-bit count can hold (65535), so the copy cannot rely on one
    // such count for the whole file.
    const std::string bytes = copy_test::Pattern(70000);
    WriteFile(setup.Dir("c/LUM/LUM.INI"), bytes);
    // A backup already exists, so the copy has to replace its contents.
    WriteFile(setup.Dir("c/LUM/LUM.BAK"), "an older backup, longer than nothing at all");
    Name = "LUM.INI";
    copy_test::Outcome outcome = copy_test::Run(setup, "", [] {
        BackupBody();
        StampOf("C:\\LUM\\LUM.INI", &Stamps[0], &Stamps[1]);
        StampOf("C:\\LUM\\LUM.BAK", &Stamps[2], &Stamps[3]);
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(ReadFile(setup.Dir("c/LUM/LUM.BAK")), bytes);
    EXPECT_EQ(Stamps[2], Stamps[0]);
    EXPECT_EQ(Stamps[3], Stamps[1]);
    EXPECT_EQ(Spath, "A:\\SRC\\");
    EXPECT_EQ(Dpath, "C:\\DEST\\");
    // Unlike the two paths, SFILE and DFILE keep the names of the copy after the call.
    EXPECT_EQ(Sfile, "LUM.INI");
    EXPECT_EQ(Dfile, "LUM.BAK");
}

TEST(BackupFile, AMissingFileGivesZeroWithoutADialogAndMakesNothing) {
    CopyMachine setup = MakeSetup("backup_missing");
    // The directory exists, so the file is the only thing missing.
    std::filesystem::create_directories(setup.Dir("c/LUM"));
    Name = "DESKMGR.INI";
    copy_test::Outcome outcome = copy_test::Run(setup, "", BackupBody);
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
    EXPECT_FALSE(Exists(setup.Dir("c/LUM/DESKMGR.BAK")));
    // The failure tests find the dialog title in row 1, so an empty row here means that no dialog
    // came up.
    EXPECT_EQ(outcome.rows[1], "");
}

TEST(BackupFile, EmptyFilesAndNamesWithoutADot) {
    struct Case {
        const char* name;
        const char* backup;
        std::string bytes;
    };
    // The backup name replaces what follows the dot, as A.B becomes A.BAK, or gains an extension,
    // as README becomes README.BAK. An empty source still counts as copied and leaves an empty
    // backup.
    const Case kCases[] = {
        {"EMPTY.INI", "EMPTY.BAK", ""},
        {"README", "README.BAK", "no extension"},
        {"A.B", "A.BAK", "short extension"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = MakeSetup("backup_names");
        WriteFile(setup.Dir("c/LUM/") + c.name, c.bytes);
        Name = c.name;
        copy_test::Outcome outcome = copy_test::Run(setup, "", BackupBody);
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        EXPECT_EQ(Result, 1);
        ASSERT_TRUE(Exists(setup.Dir("c/LUM/") + c.backup));
        EXPECT_EQ(ReadFile(setup.Dir("c/LUM/") + c.backup), c.bytes);
    }
}

TEST(BackupFile, ABackupThatCannotBeCreatedOffersToIgnoreIt) {
    CopyMachine setup = MakeSetup("backup_create");
    WriteFile(setup.Dir("c/LUM/LUM.INI"), "[boot]\n");
    Name = "LUM.INI";
    // The keys save the dialog screen, move down one choice and accept it, which gives the backup
    // up. ENTER alone retries, as in the CopyFileInDir test.
    copy_test::Outcome outcome = copy_test::Run(setup, "dump @DIR/dialog DOWN ENTER", [] {
        // BackupBody only opens the source before calling BackupFile, so the create that fails is
        // the one for LUM.BAK.
        machine::InjectFault(machine::Fault::kCreate, 'C', 1, true);
        BackupBody();
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
    auto rows = script_run::DumpedRows(setup.root, "dialog");
    EXPECT_EQ(rows[1], "CREATEERR C: C:\\LUM\\LUM.BAK");
    EXPECT_EQ(rows[20], "NONVITAL");
    EXPECT_FALSE(Exists(setup.Dir("c/LUM/LUM.BAK")));
    // DPATH must be restored on the failure path too.
    EXPECT_EQ(Dpath, "C:\\DEST\\");
}

TEST(BackupFile, ABackupGivenUpOnAFullDiskIsDeleted) {
    CopyMachine setup = MakeSetup("backup_full");
    // With 3000 bytes free, a 5000-byte backup cannot be completed. Giving up must return 0 and
    // remove the part already written.
    setup.config.drives[0].freeBytes = 3000;
    WriteFile(setup.Dir("c/LUM/LUM.INI"), copy_test::Pattern(5000));
    Name = "LUM.INI";
    copy_test::Outcome outcome = copy_test::Run(setup, "dump @DIR/dialog DOWN ENTER", BackupBody);
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(copy_test::DumpedTitle(setup, "dialog"), "WRITEERR C: C:\\LUM\\LUM.BAK");
    EXPECT_FALSE(Exists(setup.Dir("c/LUM/LUM.BAK")));
}

// Every failure of a backup over an earlier one, with each choice: the
// earlier backup is its old bytes or a whole new copy, never cut, never
// lost; the temporary file never stays; LUM.INI is never touched. The
// dialogs name C:, the drive of the files, with the product's source on A:
// and its destination on D:. The calls on C: for LUM.INI: open 1 LUM.INI,
// create 1 CVSETUP.TMP, its reads, writes and close; rename 1 LUM.BAK to
// LUM.~BA, rename 2 CVSETUP.TMP to LUM.BAK, delete 1 LUM.~BA.
TEST(BackupFile, FailuresOverAnEarlierBackup) {
    struct Case {
        const char* name;
        machine::Fault fault;
        int nth;
        bool fromThenOn;
        long long freeBytes;  // -1: no limit
        bool earlier;         // an earlier LUM.BAK is there
        const char* keys;     // after the dump of the dialog
        const char* title;    // the dialog's title row
        int result;           // BackupFile's result; 2: setup left (exit 2)
        bool newBackup;       // LUM.BAK is the new copy (else the earlier one or none)
    };
    using machine::Fault;
    const Case cases[] = {
        // C: too full for the copy: the earlier backup stays whole.
        {"full_ignore", Fault::kOpen, 0, false, 3000, true, "DOWN ENTER",
         "WRITEERR C: C:\\LUM\\LUM.BAK", 0, false},
        {"full_exit", Fault::kOpen, 0, false, 3000, true, "DOWN DOWN ENTER dump @DIR/end ENTER",
         "WRITEERR C: C:\\LUM\\LUM.BAK", 2, false},
        {"full_exit_none_before", Fault::kOpen, 0, false, 3000, false,
         "DOWN DOWN ENTER dump @DIR/end ENTER", "WRITEERR C: C:\\LUM\\LUM.BAK", 2, false},
        {"full_ctrl_x", Fault::kOpen, 0, false, 3000, true, "CTRL+X dump @DIR/end ENTER",
         "WRITEERR C: C:\\LUM\\LUM.BAK", 2, false},
        // LUM.INI is there but cannot be opened or read: the read error.
        {"open_retry", Fault::kOpen, 1, false, -1, true, "ENTER", "READERR C: C:\\LUM\\LUM.INI", 1,
         true},
        {"open_ignore", Fault::kOpen, 1, true, -1, true, "DOWN ENTER",
         "READERR C: C:\\LUM\\LUM.INI", 0, false},
        {"open_exit", Fault::kOpen, 1, true, -1, true, "DOWN DOWN ENTER dump @DIR/end ENTER",
         "READERR C: C:\\LUM\\LUM.INI", 2, false},
        {"read_retry", Fault::kRead, 1, false, -1, true, "ENTER", "READERR C: C:\\LUM\\LUM.INI", 1,
         true},
        {"read_ignore", Fault::kRead, 1, true, -1, true, "DOWN ENTER",
         "READERR C: C:\\LUM\\LUM.INI", 0, false},
        {"create_ignore", Fault::kCreate, 1, true, -1, true, "DOWN ENTER",
         "CREATEERR C: C:\\LUM\\LUM.BAK", 0, false},
        {"write_retry", Fault::kWrite, 1, false, -1, true, "ENTER", "WRITEERR C: C:\\LUM\\LUM.BAK",
         1, true},
        // A failed close of the copy loses what it held: written again.
        {"close_retry", Fault::kClose, 1, false, -1, true, "ENTER", "WRITEERR C: C:\\LUM\\LUM.BAK",
         1, true},
        {"close_ignore", Fault::kClose, 1, true, -1, true, "DOWN ENTER",
         "WRITEERR C: C:\\LUM\\LUM.BAK", 0, false},
        {"aside_ignore", Fault::kRename, 1, true, -1, true, "DOWN ENTER", "RENAMEERR C:", 0, false},
        {"into_place_retry", Fault::kRename, 2, false, -1, true, "ENTER", "RENAMEERR C:", 1, true},
        {"into_place_exit", Fault::kRename, 2, true, -1, true,
         "DOWN DOWN ENTER dump @DIR/end ENTER", "RENAMEERR C:", 2, false},
        {"hold_delete_retry", Fault::kDelete, 1, false, -1, true, "ENTER",
         "WRITEERR C: C:\\LUM\\LUM.BAK", 1, true},
    };
    const std::string bytes = copy_test::Pattern(5000);
    const std::string earlier = "an earlier backup";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = MakeSetup(std::string("backup_") + c.name);
        setup.config.drives[0].freeBytes = c.freeBytes;
        WriteFile(setup.Dir("c/LUM/LUM.INI"), bytes);
        if (c.earlier)
            WriteFile(setup.Dir("c/LUM/LUM.BAK"), earlier);
        static const Case* current;
        current = &c;
        Result = -100;
        copy_test::Outcome outcome =
            copy_test::Run(setup, std::string("dump @DIR/dialog ") + c.keys, [] {
                SetSourcePath("A:\\");
                SetDestPath("D:\\LEARN\\");
                machine::ClearFaults();  // calls counted from here
                if (current->nth != 0)
                    machine::InjectFault(current->fault, 'C', current->nth, current->fromThenOn);
                Result = BackupFile("C:\\LUM\\", "LUM.INI", kCopyNonVital);
            });
        EXPECT_EQ(copy_test::DumpedTitle(setup, "dialog"), c.title) << copy_test::Dump(outcome);
        if (c.result == 2) {
            EXPECT_EQ(outcome.exitCode, 2);
            EXPECT_EQ(copy_test::DumpedTitle(setup, "end"), "INCSETUP");
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
            EXPECT_EQ(Result, c.result);
        }
        const std::string bak = setup.Dir("c/LUM/LUM.BAK");
        if (c.newBackup) {
            EXPECT_EQ(ReadFile(bak), bytes);
        } else if (c.earlier) {
            EXPECT_EQ(ReadFile(bak), earlier);
        } else {
            EXPECT_FALSE(Exists(bak));
        }
        EXPECT_EQ(ReadFile(setup.Dir("c/LUM/LUM.INI")), bytes);
        EXPECT_FALSE(Exists(setup.Dir("c/LUM/CVSETUP.TMP")));
        EXPECT_FALSE(Exists(setup.Dir("c/LUM/LUM.~BA")));
    }
}

// A read-only earlier backup is not replaced, as a create would refuse it.
TEST(BackupFile, AReadOnlyEarlierBackupIsNotReplaced) {
    CopyMachine setup = MakeSetup("backup_read_only");
    WriteFile(setup.Dir("c/LUM/LUM.INI"), "[boot]\r\n");
    WriteFile(setup.Dir("c/LUM/LUM.BAK"), "kept");
    std::filesystem::permissions(setup.Dir("c/LUM/LUM.BAK"), std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    Name = "LUM.INI";
    copy_test::Outcome outcome = copy_test::Run(setup, "dump @DIR/dialog DOWN ENTER", BackupBody);
    EXPECT_EQ(copy_test::DumpedTitle(setup, "dialog"), "CREATEERR C: C:\\LUM\\LUM.BAK");
    EXPECT_EQ(Result, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("c/LUM/LUM.BAK")), "kept");
    EXPECT_FALSE(Exists(setup.Dir("c/LUM/CVSETUP.TMP")));
}

// An earlier backup that an interrupted run left under its holding name is
// put back first, then replaced by the new backup like any earlier one.
TEST(BackupFile, AHoldingFileLeftByAnInterruptedRunIsUsed) {
    for (bool bakThere : {false, true}) {
        SCOPED_TRACE(bakThere);
        CopyMachine setup = MakeSetup("backup_held");
        WriteFile(setup.Dir("c/LUM/LUM.INI"), "[boot]\r\nnew\r\n");
        WriteFile(setup.Dir("c/LUM/LUM.~BA"), "held backup");
        if (bakThere)
            WriteFile(setup.Dir("c/LUM/LUM.BAK"), "backup in place");
        Name = "LUM.INI";
        copy_test::Outcome outcome = copy_test::Run(setup, "", BackupBody);
        EXPECT_EQ(Result, 1) << copy_test::Dump(outcome);
        EXPECT_EQ(ReadFile(setup.Dir("c/LUM/LUM.BAK")), "[boot]\r\nnew\r\n");
        EXPECT_FALSE(Exists(setup.Dir("c/LUM/LUM.~BA")));
    }
}

TEST(CopyFileInDir, ARetryAfterAShortWriteWritesTheChunkOnce) {
    // The part of the chunk that reached the disk is cut back before the
    // chunk is written again; a cut-back that fails is a write error of its
    // own, asked again, never a chunk written after the part.
    struct Case {
        const char* name;
        machine::Fault fault;
        int nth;  // 0: none
        const char* keys;
    };
    const Case kCases[] = {
        {"cut back", machine::Fault::kSeek, 0, "dump @DIR/dialog ENTER"},
        {"the seek back fails once", machine::Fault::kSeek, 1, "dump @DIR/dialog ENTER ENTER"},
        {"the cut fails once", machine::Fault::kChangeSize, 1, "dump @DIR/dialog ENTER ENTER"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = MakeSetup("in_dir_retry");
        setup.config.drives[0].freeBytes = 3000;
        const std::string bytes = copy_test::Pattern(5000);
        WriteFile(setup.Dir("c/LUM/LUM.INI"), bytes);
        WriteFile(setup.Dir("c/LUM/FILLER"), std::string(10000, 'f'));
        static const Case* current;
        current = &c;
        copy_test::Outcome outcome = copy_test::Run(
            setup, c.keys,
            [] {
                SetDestPath("C:\\DEST\\");
                if (current->nth > 0)
                    machine::InjectFault(current->fault, 'C', current->nth);
                Result = CopyFileInDir("C:\\LUM\\", "LUM.INI", "COPY.INI", 0);
            },
            [] { EXPECT_EQ(dos::DosDelete("C:\\LUM\\FILLER"), 0); });
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        EXPECT_EQ(Result, 1);
        EXPECT_EQ(copy_test::DumpedTitle(setup, "dialog"), "WRITEERR C: C:\\LUM\\COPY.INI");
        EXPECT_TRUE(ReadFile(setup.Dir("c/LUM/COPY.INI")) == bytes);
    }
}

// A backup that cannot be closed is left empty by DOS: a write error, and
// retry writes it again.
TEST(BackupFile, ABackupThatCannotBeClosedIsWrittenAgain) {
    CopyMachine setup = MakeSetup("backup_close");
    const std::string bytes = copy_test::Pattern(70000, 4);
    WriteFile(setup.Dir("c/LUM/LUM.INI"), bytes);
    Name = "LUM.INI";
    copy_test::Outcome outcome = copy_test::Run(setup, "dump @DIR/dialog ENTER", [] {
        machine::InjectFault(machine::Fault::kClose, 'C', 1);
        BackupBody();
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 1);
    ASSERT_TRUE(Exists(setup.root + "/dialog"));
    EXPECT_EQ(copy_test::DumpedTitle(setup, "dialog"), "WRITEERR C: C:\\LUM\\LUM.BAK");
    EXPECT_TRUE(ReadFile(setup.Dir("c/LUM/LUM.BAK")) == bytes);
}

TEST(CopyFileInDir, AFileIsNeverCopiedOntoItself) {
    CopyMachine setup = MakeSetup("in_dir_same");
    WriteFile(setup.Dir("c/LUM/X.BAK"), "keep me");
    // DOS names ignore case, so X.BAK and x.bak are one file. Creating the target would empty the
    // source before it was read, so the call must return 0 and leave the contents as they were.
    copy_test::Outcome outcome =
        copy_test::Run(setup, "", [] { Result = CopyFileInDir("C:\\LUM\\", "X.BAK", "x.bak", 0); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(ReadFile(setup.Dir("c/LUM/X.BAK")), "keep me");
}

}  // namespace
