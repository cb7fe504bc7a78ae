// The backup copy and the single-file copy: same bytes and time stamp, a
// missing file, an empty one, a name without a '.', the create and write
// failures with their dialogs, and a backup given up is never left cut.
#include "copy/backup.h"

#include <cstring>
#include <string>

#include "copy/copy_flags.h"
#include "copy_fixture.h"
#include "machine/dos_files.h"

namespace {

using copy_test::CopyMachine;
using copy_test::Exists;
using copy_test::MakeSetup;
using copy_test::ReadFile;
using copy_test::WriteFile;

int Result = -100;
std::string Name;
std::string Spath, Dpath, Sfile, Dfile;
uint16_t Stamps[4];

std::string Value(const char* name) {
    const char* value = GetVariable(name);
    return value == nullptr ? "(none)" : value;
}

void StampOf(const char* path, uint16_t* date, uint16_t* time) {
    int handle = dos::DosOpen(path, dos::kOpenRead);
    dos::DosGetFileTime(handle, date, time);
    dos::DosClose(handle);
}

void BackupBody() {
    SetVariable("SPATH", "A:\\SRC\\");
    SetVariable("DPATH", "C:\\DEST\\");
    SetDestPath("C:\\DEST\\");
    int handle = dos::DosOpen(("C:\\LUM\\" + Name).c_str(), dos::kOpenReadWrite);
    if (handle != -1) {
        dos::DosSetFileTime(handle, (12 << 9) | (3 << 5) | 4, (10 << 11) | (20 << 5) | 15);
        dos::DosClose(handle);
    }
    Result = BackupFile("C:\\LUM\\", Name.c_str(), kCopyNonVital);
    Spath = Value("SPATH");
    Dpath = Value("DPATH");
    Sfile = Value("SFILE");
    Dfile = Value("DFILE");
}

TEST(BackupFile, CopiesTheBytesAndTheTimeStampAndRestoresThePaths) {
    CopyMachine setup = MakeSetup("backup_lum");
    const std::string bytes = copy_test::Pattern(70000);
    WriteFile(setup.Dir("c/LUM/LUM.INI"), bytes);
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
    EXPECT_EQ(Sfile, "LUM.INI");
    EXPECT_EQ(Dfile, "LUM.BAK");
}

TEST(BackupFile, AMissingFileGivesZeroWithoutADialogAndMakesNothing) {
    CopyMachine setup = MakeSetup("backup_missing");
    std::filesystem::create_directories(setup.Dir("c/LUM"));
    Name = "DESKMGR.INI";
    copy_test::Outcome outcome = copy_test::Run(setup, "", BackupBody);
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
    EXPECT_FALSE(Exists(setup.Dir("c/LUM/DESKMGR.BAK")));
    EXPECT_EQ(outcome.rows[1], "");
}

TEST(BackupFile, EmptyFilesAndNamesWithoutADot) {
    struct Case {
        const char* name;
        const char* backup;
        std::string bytes;
    };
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
    copy_test::Outcome outcome = copy_test::Run(setup, "dump @DIR/dialog DOWN ENTER", [] {
        machine::InjectFault(machine::Fault::kCreate, 'C', 1, true);
        BackupBody();
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
    auto rows = script_run::DumpedRows(setup.root, "dialog");
    EXPECT_EQ(rows[1], "CREATEERR C: C:\\LUM\\LUM.BAK");
    EXPECT_EQ(rows[20], "NONVITAL");
    EXPECT_FALSE(Exists(setup.Dir("c/LUM/LUM.BAK")));
    EXPECT_EQ(Dpath, "C:\\DEST\\");
}

TEST(BackupFile, ABackupGivenUpOnAFullDiskIsDeleted) {
    CopyMachine setup = MakeSetup("backup_full");
    setup.config.drives[0].freeBytes = 3000;
    WriteFile(setup.Dir("c/LUM/LUM.INI"), copy_test::Pattern(5000));
    Name = "LUM.INI";
    copy_test::Outcome outcome = copy_test::Run(setup, "dump @DIR/dialog DOWN ENTER", BackupBody);
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(copy_test::DumpedTitle(setup, "dialog"), "WRITEERR C: C:\\LUM\\LUM.BAK");
    EXPECT_FALSE(Exists(setup.Dir("c/LUM/LUM.BAK")));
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
            [] { dos::DosDelete("C:\\LUM\\FILLER"); });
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
    copy_test::Outcome outcome =
        copy_test::Run(setup, "", [] { Result = CopyFileInDir("C:\\LUM\\", "X.BAK", "x.bak", 0); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(ReadFile(setup.Dir("c/LUM/X.BAK")), "keep me");
}

}  // namespace
