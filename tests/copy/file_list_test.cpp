// CopyFileList over filestocopy rows: disk order and NUM, the prompts per
// disk, whole-directory and wildcard rows, renames, flat rows, skipped rows,
// the fatal forms, and the same-drive copy with its disk swaps.
#include "copy/file_list.h"

#include <cstring>
#include <string>

#include "../../tools/cvpack/container_writer.h"
#include "../../tools/cvpack/lzss_encoder.h"
#include "copy/copy_flags.h"
#include "copy_fixture.h"
#include "inf/lists.h"
#include "machine/dos_memory.h"

namespace {

using copy_test::CopyMachine;
using copy_test::DumpedTitle;
using copy_test::Exists;
using copy_test::Pattern;
using copy_test::ReadFile;
using copy_test::WriteFile;

// Packs the bytes and wraps them in a container that also records the unpacked length. Tests store
// the result under a name ending in $, such as BIG.DA$, and expect the unpacked bytes at the
// destination.
std::string Sz(const std::string& bytes) {
    auto coded = cvpack::LzssEncode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto out = cvpack::SzContainer(coded, static_cast<uint32_t>(bytes.size()));
    return std::string(out.begin(), out.end());
}

// Every row must bring its own newline, because the next list header is appended directly behind
// the rows. The order of the lists matters too: ListBody takes filestocopy by index. The quoted
// disk names are the ones that show up in the prompts, "Disk Two" for a source disk and "Target
// Disk" for the destination.
copy_test::Script WithRows(const std::string& rows) {
    copy_test::Script script = copy_test::CopyScript();
    script.prefix =
        "[list sdisks]\n1:A.TXT,\"Disk One\"\n2:B.TXT,\"Disk Two\"\n3:C.TXT,\"Disk Three\"\n"
        "[list filestocopy]\n" +
        rows + "[list netsetup]\n[list ddisks]\n1:X,\"Target Disk\"\n";
    return script;
}

// Source A: (a floppy with disks disk1 to disk3), destination C:\DEST\.
CopyMachine Floppies(const std::string& name, const std::string& rows, int disks = 1) {
    // The first directory in the list is the disk that is in the drive at the start, so rows for
    // disk 1 need no prompt. Tests with rows for other disks must pass a larger count, or there is
    // nothing to insert.
    CopyMachine setup = copy_test::MakeSetup(name, WithRows(rows));
    std::vector<std::string> subs;
    for (int i = 1; i <= disks; ++i) subs.push_back("disk" + std::to_string(i));
    setup.AddDrive('A', machine::DriveKind::kRemovable, subs);
    std::filesystem::create_directories(setup.Dir("c/DEST"));
    return setup;
}

// ListBody runs as an entry without arguments and reads its destination here. Tests that bypass
// RunList have to set it themselves, or they inherit the value of an earlier test.
std::string Dest = "C:\\DEST\\";

// Runs inside the emulated machine. Both paths are set before the copy because the rows hold only
// relative names. The flattened array belongs to the caller and goes back to the near heap after
// CopyFileList has used it.
void ListBody() {
    SetSourcePath("A:\\");
    SetDestPath(Dest.c_str());
    InfListRow** rows = FlattenList(Lists[1]);
    CopyFileList(rows);
    dos::NearFree(rows);
}

// The destination is stored before the machine starts, since the body reads it only once it runs.
// The keys are played against the screens in order, so a prompt more or less than expected shifts
// everything after it.
copy_test::Outcome RunList(const CopyMachine& setup, const std::string& keys,
                           const std::string& destination = "C:\\DEST\\") {
    Dest = destination;
    return copy_test::Run(setup, keys, ListBody);
}

TEST(CopyFileList, DisksAreTakenInAscendingOrderAndNumCountsDown) {
    // The rows name the disks as 1, 3, 2, so taking them in the order of the list would ask for
    // Disk Three first.
    CopyMachine setup = Floppies("disk_order", "1:A.TXT\n3:C.TXT\n2:B.TXT\n", 3);
    WriteFile(setup.Dir("disk1/A.TXT"), "a");
    WriteFile(setup.Dir("disk2/B.TXT"), "b");
    WriteFile(setup.Dir("disk3/C.TXT"), "c");
    // Each dump saves the screen before the disk is changed, so the title can be checked after the
    // run. Disk 1 is already in and takes no keys.
    auto outcome = RunList(setup,
                           "dump @DIR/second insert A: 2 ENTER "
                           "dump @DIR/third insert A: 3 ENTER");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    // The last number of the title is what is still to be copied, this file included: 2 with B.TXT
    // and C.TXT left, then 1.
    EXPECT_EQ(DumpedTitle(setup, "second"), "INSDISKNOPATH A: Disk Two B.TXT 2");
    EXPECT_EQ(DumpedTitle(setup, "third"), "INSDISKNOPATH A: Disk Three C.TXT 1");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/A.TXT")), "a");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/B.TXT")), "b");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/C.TXT")), "c");
}

TEST(CopyFileList, ADirectoryRowFillsTheDestinationAndAWildcardRowItsSubDirectory) {
    CopyMachine setup = Floppies("directory_rows", "1:SUB\\\n1:SUB\\*.TXT\n");
    WriteFile(setup.Dir("disk1/SUB/A.DAT"), "a");
    WriteFile(setup.Dir("disk1/SUB/B.DAT"), "b");
    WriteFile(setup.Dir("disk1/SUB/X.TXT"), "x");
    auto outcome = RunList(setup, "");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/A.DAT")), "a");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/B.DAT")), "b");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/X.TXT")), "x");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/SUB/X.TXT")), "x");
    // A.DAT is taken by the directory row alone; finding it here would mean the wildcard was not
    // applied.
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/SUB/A.DAT")));
}

TEST(CopyFileList, AWildcardRenameGivesTheNewExtension) {
    // The star keeps the base name and only the extension is replaced: ONE.TX$ becomes ONE.TXT.
    // The files are packed, so the test also shows that they are expanded on the way.
    CopyMachine setup = Floppies("wildcard_rename", "1:*.TX$,\"*.TXT\",1\n");
    WriteFile(setup.Dir("disk1/ONE.TX$"), Sz("first file"));
    WriteFile(setup.Dir("disk1/TWO.TX$"), Sz("second file"));
    WriteFile(setup.Dir("disk1/OTHER.DAT"), "not matched");
    auto outcome = RunList(setup, "");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/ONE.TXT")), "first file");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/TWO.TXT")), "second file");
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/OTHER.DAT")));
}

TEST(CopyFileList, BadWildcardRenames) {
    // A rename for a wildcard row must be a star plus a plain extension of DOS length. The rows
    // break this in turn: four letters in the extension, a fixed base name, no text at all, and a
    // wildcard within the extension.
    const char* const kRows[] = {"1:*.TX$,\"*.LONG\",1\n", "1:*.TX$,\"X.TXT\",1\n", "1:*.TX$,,1\n",
                                 "1:*.TX$,\"*.T*\",1\n"};
    for (const char* rows : kRows) {
        SCOPED_TRACE(rows);
        CopyMachine setup = Floppies("bad_rename", rows);
        WriteFile(setup.Dir("disk1/ONE.TX$"), "x");
        auto outcome = RunList(setup, "");
        EXPECT_EQ(outcome.exitCode, 8) << copy_test::Dump(outcome);
        // The message is looked up on the last but two of 25 text rows, index 22, where the other
        // fatal message of these tests also appears.
        EXPECT_EQ(outcome.rows[22], "Bad Wildcard rename");
        // The row must not fall back to copying under the old name.
        EXPECT_FALSE(Exists(setup.Dir("c/DEST/ONE.TX$")));
    }
}

TEST(CopyFileList, RenamesFlatRowsSubDirectoriesAndSkippedRows) {
    // The last field of a row selects its treatment. With 1 the quoted text is the new name, with
    // 64 the directory is dropped and C.TXT lands in C:\DEST\, with 32 the row is skipped, and
    // with 2 the file is added to the end of the named one.
    CopyMachine setup = Floppies("plain_rows",
                                 "1:A.TXT,\"RENAMED.TXT\",1\n"
                                 "1:B.TXT,,1\n"  // no quoted text: its own name
                                 "1:SUB\\C.TXT,,64\n"
                                 "1:SUB\\D.TXT\n"
                                 "1:E.TXT,,32\n"
                                 "1:F.TXT,\"ALL.TXT\",2\n"
                                 "1:G.TXT,\"ALL.TXT\",2\n");
    for (const char* name : {"A.TXT", "B.TXT", "SUB/C.TXT", "SUB/D.TXT", "E.TXT", "F.TXT", "G.TXT"})
        WriteFile(setup.Dir("disk1/") + name, std::string(name).substr(0, 1));
    auto outcome = RunList(setup, "");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/RENAMED.TXT")), "A");
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/A.TXT")));
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/B.TXT")), "B");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/C.TXT")), "S");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/SUB/D.TXT")), "S");
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/E.TXT")));
    // The two appending rows run in list order, F.TXT creating the file and G.TXT extending it.
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/ALL.TXT")), "FG");
}

TEST(CopyFileList, ASkippedRowStillCountsInNum) {
    // S.TXT is never put on disk 1, so the skipped row has to pass without its file being looked
    // for.
    CopyMachine setup = Floppies("skip_counts", "1:A.TXT\n1:S.TXT,,32\n2:B.TXT\n", 2);
    WriteFile(setup.Dir("disk1/A.TXT"), "a");
    WriteFile(setup.Dir("disk2/B.TXT"), "b");
    auto outcome = RunList(setup, "dump @DIR/second insert A: 2 ENTER");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    // Three rows are counted. A.TXT and the skipped S.TXT each take one off, which leaves 1 for
    // B.TXT; if skipping did not count down, the title would show 2.
    EXPECT_EQ(DumpedTitle(setup, "second"), "INSDISKNOPATH A: Disk Two B.TXT 1");
}

TEST(CopyFileList, NamesThatDoNotFitOrLeaveTheDestinationEndWithBadFullPath) {
    struct Case {
        const char* rows;
        std::string destination;
        const char* section;
    };
    // The path starts with 3 characters and grows by 9 a turn. After 14 turns it has 129, so a
    // 15th brings it to 138, too long for a DOS path even before the row's name is added.
    std::string deep = "C:\\";
    while (deep.size() < 130) deep += "ABCDEFGH\\";
    const Case kCases[] = {
        {"1:SUB\\LONGNAME.TXT\n", deep, "SUB\\LONGNAME.TXT"},
        // Every row is checked before the first file is copied: A.TXT is
        // not copied either.
        {"1:A.TXT\n1:A.TXT,\"..\\OUT.TXT\",1\n", "C:\\DEST\\", "..\\OUT.TXT"},
        {"1:A.TXT\n1:A.TXT,\"SUB\\..\\..\\OUT.TXT\",2\n", "C:\\DEST\\", "SUB\\..\\..\\OUT.TXT"},
        {"1:A.TXT\n1:X\\F.TXT,\"\",64\n1:SUB\\..\\..\\X\\*.TXT\n", "C:\\DEST\\",
         "SUB\\..\\..\\X\\"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rows);
        // All cases use the same files on the source disk, so a row fails because of its name and
        // not because its file is absent.
        CopyMachine setup = Floppies("bad_names", c.rows);
        WriteFile(setup.Dir("disk1/SUB/LONGNAME.TXT"), "x");
        WriteFile(setup.Dir("disk1/A.TXT"), "a");
        WriteFile(setup.Dir("disk1/X/F.TXT"), "f");
        auto outcome = RunList(setup, "", c.destination);
        EXPECT_EQ(outcome.exitCode, 30) << copy_test::Dump(outcome);
        EXPECT_EQ(outcome.rows[22], "Bad full path '" + std::string(c.section) + "'.");
        // C:\OUT.TXT is where the escaping names would have ended up.
        EXPECT_FALSE(Exists(setup.Dir("c/OUT.TXT")));
        EXPECT_FALSE(Exists(setup.Dir("c/DEST/A.TXT")));
    }
}

// A ".." that stays inside the destination is accepted; nothing is made
// for the directory it names and leaves.
TEST(CopyFileList, ADotDotThatStaysInsideTheDestinationIsAccepted) {
    CopyMachine setup = Floppies("dot_dot_inside", "1:A.TXT,\"SUB\\..\\G.TXT\",1\n1:B.TXT,,0\n");
    WriteFile(setup.Dir("disk1/A.TXT"), "a");
    WriteFile(setup.Dir("disk1/B.TXT"), "b");
    auto outcome = RunList(setup, "");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/G.TXT")), "a");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/B.TXT")), "b");
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/SUB")));
}

TEST(CopyFileList, ANonVitalFileOnAWrongDiskCanBeIgnoredAndTheNextRowAsksAgain) {
    // The 8 in the first row marks the file as non-vital, which is what allows it to be ignored.
    // Both rows need disk 2 while disk 1 is in.
    CopyMachine setup = Floppies("ignored_disk", "2:OPT.TXT,,8\n2:B.TXT\n", 2);
    WriteFile(setup.Dir("disk1/X"), "");
    WriteFile(setup.Dir("disk2/B.TXT"), "b");
    // INSDISKNOPATH waits for Enter, then WRONGDISK offers to ignore.
    auto outcome = RunList(setup, "ENTER DOWN ENTER dump @DIR/again insert A: 2 ENTER");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    // Ignoring OPT.TXT does not count as having disk 2 in, so B.TXT asks for it anew. The ignored
    // file has been taken off the count, which leaves 1.
    EXPECT_EQ(DumpedTitle(setup, "again"), "INSDISKNOPATH A: Disk Two B.TXT 1");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/B.TXT")), "b");
}

TEST(CopyFileList, OneRemovableDriveForBothSwapsTheDisksForEveryBufferLoad) {
    copy_test::Script script = WithRows("1:BIG.DAT\n");
    CopyMachine setup = copy_test::MakeSetup("same_drive", script);
    // For the keys, disk 1 is the source directory and disk 2 the target, and the source is in at
    // the start.
    setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
    std::filesystem::create_directories(setup.Dir("target/LEARN"));
    // The buffer holds 61440 bytes, so 100000 bytes need two passes: a full load and then 38560
    // bytes.
    const std::string bytes = Pattern(100000, 21);
    WriteFile(setup.Dir("source/BIG.DAT"), bytes);
    // Pass 1: the source disk is in (no screen), then the target is asked
    // for; pass 2: the source again, then the target again.
    auto outcome = RunList(setup,
                           "dump @DIR/p1 insert A: 2 ENTER "
                           "dump @DIR/p2 insert A: 1 ENTER "
                           "dump @DIR/p3 insert A: 2 ENTER",
                           "A:\\LEARN\\");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "p1"), "INSNEWDISK A: Target Disk");
    EXPECT_EQ(DumpedTitle(setup, "p2"), "INSDISKNOPATH A: Disk One BIG.DAT 1");
    EXPECT_EQ(DumpedTitle(setup, "p3"), "INSNEWDISK A: Target Disk");
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(ReadFile(setup.Dir("target/LEARN/BIG.DAT")) == bytes);
    EXPECT_TRUE(ReadFile(setup.Dir("source/BIG.DAT")) == bytes);
}

// Source and destination are both A:\, so A:\BIG.DAT names the file on either disk and the name
// alone cannot tell which one is in the drive. The copy has to recognise the disk before it reads
// or writes.
TEST(CopyFileList, OneDriveAndOneDirectoryNeverWritesTheSourceDisk) {
    copy_test::Script script = WithRows("1:BIG.DAT\n");
    CopyMachine setup = copy_test::MakeSetup("same_drive_same_dir", script);
    setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
    const std::string bytes = Pattern(100000, 21);
    WriteFile(setup.Dir("source/BIG.DAT"), bytes);
    // Pass 2 asks for the source disk; left unchanged, the part copied so
    // far under the source's name is not the source (a read error until
    // the source disk is in); a source disk left in for the target is not
    // written either (a create error).
    auto outcome = RunList(setup,
                           "insert A: 2 ENTER "
                           "dump @DIR/prompt ENTER "
                           "dump @DIR/read insert A: 1 ENTER "
                           "ENTER dump @DIR/create insert A: 2 ENTER",
                           "A:\\");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "prompt"), "INSDISKNOPATH A: Disk One BIG.DAT 1");
    // Enter was pressed with the target still in. Its BIG.DAT opens under the right name but holds
    // only the first load, so it must be refused as the source.
    EXPECT_EQ(DumpedTitle(setup, "read"), "READERR A: A:\\BIG.DAT");
    // Here the source disk was left in at the target prompt. Writing on would have put the second
    // load into the source file itself, which the last check of this test rules out.
    EXPECT_EQ(DumpedTitle(setup, "create"), "CREATEERR A: A:\\BIG.DAT");
    EXPECT_TRUE(ReadFile(setup.Dir("target/BIG.DAT")) == bytes);
    EXPECT_TRUE(ReadFile(setup.Dir("source/BIG.DAT")) == bytes);
}

// With the destination disk in after a pass, the part copied so far (same
// name, same directory) is never taken for the source: the source disk is
// asked for in every later pass.
TEST(CopyFileList, OneDriveAndOneDirectoryAsksForTheSourceInEveryLaterPass) {
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    };
    // The plain file fits into two loads. The packed one expands to 130000 bytes, more than two
    // loads of 61440 (122880), so it needs at least a third pass and meets the prompt for the
    // source more than once.
    const Case kCases[] = {
        {"plain", "BIG.DAT", Pattern(100000, 21)},
        {"packed", "BIG.DA$", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The row says BIG.DAT in both cases. For the packed case the disk holds only BIG.DA$,
        // which is found in its place and expanded to the name in the row.
        CopyMachine setup = copy_test::MakeSetup(std::string("same_drive_later_") + c.name,
                                                 WithRows("1:BIG.DAT\n"));
        setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
        const std::string bytes = Pattern(130000, 5);
        WriteFile(setup.Dir("source/") + c.file, c.bytes.empty() ? Sz(bytes) : c.bytes);
        // A case without bytes of its own is stored packed, and the target must then hold the
        // unpacked pattern; otherwise the file is expected just as it was stored.
        const std::string& expected = c.bytes.empty() ? bytes : c.bytes;
        std::string keys = "insert A: 2 ENTER";
        // Supplies the disk changes for passes 2 to 4. That may be more than a case uses, so only
        // the dump of pass 2, which both reach, is examined.
        for (int pass = 2; pass <= 4; pass++) {
            keys += " dump @DIR/p" + std::to_string(pass) + " insert A: 1 ENTER insert A: 2 ENTER";
        }
        auto outcome = RunList(setup, keys, "A:\\");
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        EXPECT_EQ(DumpedTitle(setup, "p2"), "INSDISKNOPATH A: Disk One BIG.DAT 1");
        EXPECT_TRUE(ReadFile(setup.Dir("target/BIG.DAT")) == expected);
    }
}

// The destination cannot be closed between two same-drive passes (DOS
// keeps the length it had when opened): a write error, and retry copies the
// file again from its start, asking for each disk in turn.
TEST(CopyFileList, OneRemovableDriveForBothStartsAFileAgainAfterAFailedClose) {
    CopyMachine setup = copy_test::MakeSetup("same_drive_close", WithRows("1:BIG.DAT\n"));
    setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
    std::filesystem::create_directories(setup.Dir("target/LEARN"));
    const std::string bytes = Pattern(100000, 31);
    WriteFile(setup.Dir("source/BIG.DAT"), bytes);
    copy_test::Outcome outcome;
    {
        // Set by hand, because RunList would run ListBody without the fault.
        Dest = "A:\\LEARN\\";
        // The Enter after the dialog dump chooses retry. Then come two full rounds, source and
        // target for each of the two loads, because nothing from the first attempt is kept.
        outcome = copy_test::Run(setup,
                                 "insert A: 2 ENTER dump @DIR/dialog ENTER "
                                 "dump @DIR/again insert A: 1 ENTER insert A: 2 ENTER "
                                 "insert A: 1 ENTER insert A: 2 ENTER",
                                 [] {
                                     // Armed inside the running machine and directly before the
                                     // copy, so the failure falls into the copying of this file.
                                     machine::InjectFault(machine::Fault::kClose, 'A', 1);
                                     ListBody();
                                 });
    }
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dialog"), "WRITEERR A: A:\\LEARN\\BIG.DAT");
    // The count is still 1: a retry is the same file again and takes nothing off.
    EXPECT_EQ(DumpedTitle(setup, "again"), "INSDISKNOPATH A: Disk One BIG.DAT 1");
    EXPECT_TRUE(ReadFile(setup.Dir("target/LEARN/BIG.DAT")) == bytes);
}

TEST(CopyFileList, OneRemovableDriveForBothExpandsAPackedFileInPasses) {
    copy_test::Script script = WithRows("1:BIG.DAT\n");
    CopyMachine setup = copy_test::MakeSetup("same_drive_packed", script);
    setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
    // The long run of spaces packs far smaller than its 60000 bytes, so a pass is bounded by the
    // expanded output and not by how much packed input has been read. Expanding has to resume in
    // the middle of the packed data after each swap.
    const std::string bytes = Pattern(70000, 23) + std::string(60000, ' ');
    WriteFile(setup.Dir("source/BIG.DA$"), Sz(bytes));
    // The keys take turns between target and source, starting with the target since the source
    // disk is already in.
    auto outcome = RunList(setup,
                           "insert A: 2 ENTER insert A: 1 ENTER insert A: 2 ENTER "
                           "insert A: 1 ENTER insert A: 2 ENTER insert A: 1 ENTER insert A: 2 "
                           "ENTER",
                           "A:\\");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_TRUE(ReadFile(setup.Dir("target/BIG.DAT")) == bytes);
}

}  // namespace

namespace {

TEST(CopyFileList, OneRemovableDriveForBothMakesDirectoriesOnTheTargetDisk) {
    copy_test::Script script = WithRows("1:SUB\\F.TXT\n1:PIC\\*.PIC\n");
    // Neither disk has a LEARN directory beforehand, so the copy must create it together with SUB
    // and PIC, and only after the target disk has been asked for.
    CopyMachine setup = copy_test::MakeSetup("same_drive_directories", script);
    setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
    WriteFile(setup.Dir("source/SUB/F.TXT"), "f");
    WriteFile(setup.Dir("source/PIC/ONE.PIC"), "1");
    WriteFile(setup.Dir("source/PIC/TWO.PIC"), "2");
    // F.TXT: the target for its directory, the source, the target again;
    // the wildcard row: the target for PIC\, the source to collect, then per
    // file the source (already in: no screen) and the target.
    auto outcome = RunList(setup,
                           "dump @DIR/dir insert A: 2 ENTER "
                           "insert A: 1 ENTER insert A: 2 ENTER "
                           "ENTER insert A: 1 ENTER "
                           "insert A: 2 ENTER insert A: 1 ENTER insert A: 2 ENTER",
                           "A:\\LEARN\\");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dir"), "INSNEWDISK A: Target Disk");
    EXPECT_EQ(ReadFile(setup.Dir("target/LEARN/SUB/F.TXT")), "f");
    EXPECT_EQ(ReadFile(setup.Dir("target/LEARN/PIC/ONE.PIC")), "1");
    EXPECT_EQ(ReadFile(setup.Dir("target/LEARN/PIC/TWO.PIC")), "2");
    // A directory made before the swap would have been left on the source disk.
    EXPECT_FALSE(Exists(setup.Dir("source/LEARN")));
}

}  // namespace

namespace {

TEST(CopyFileList, SameDrivePackedFilesAtTheEdgesOfTheBuffer) {
    struct Case {
        const char* name;
        size_t size;
        const char* keys;
    };
    // Target for the first load, then source and target for the second.
    const char* kTwoPasses = "insert A: 2 ENTER insert A: 1 ENTER insert A: 2 ENTER";
    // The sizes sit on both sides of a full buffer of 61440 bytes. With 61441 the second pass
    // carries a single byte, the least that can be left over.
    const Case kCases[] = {
        // Nothing to expand: one pass, an empty last chunk.
        {"empty", 0, "insert A: 2 ENTER"},
        // Exactly one buffer: its last byte comes again in a second pass.
        {"one_buffer", 61440, kTwoPasses},
        {"one_buffer_and_one", 61441, kTwoPasses},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        copy_test::Script script = WithRows("1:EDGE.DAT\n");
        CopyMachine setup = copy_test::MakeSetup(std::string("same_drive_") + c.name, script);
        setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
        std::filesystem::create_directories(setup.Dir("target/LEARN"));
        const std::string bytes = Pattern(c.size, 31);
        WriteFile(setup.Dir("source/EDGE.DA$"), Sz(bytes));
        auto outcome = RunList(setup, c.keys, "A:\\LEARN\\");
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        // Checked before the contents, because for the empty case a missing file and an empty one
        // could look alike when read back.
        ASSERT_TRUE(Exists(setup.Dir("target/LEARN/EDGE.DAT")));
        EXPECT_TRUE(ReadFile(setup.Dir("target/LEARN/EDGE.DAT")) == bytes);
    }
}

}  // namespace

namespace {

TEST(CopyFileList, AnIgnoredReadErrorGoesOnWithTheNextRow) {
    // A.TXT carries the 8 that makes it non-vital; B.TXT on the same disk shows that the list goes
    // on without another prompt.
    CopyMachine setup = Floppies("ignored_read_error", "1:A.TXT,,8\n1:B.TXT\n");
    WriteFile(setup.Dir("disk1/A.TXT"), "a");
    WriteFile(setup.Dir("disk1/B.TXT"), "b");
    Dest = "C:\\DEST\\";
    // Reads of A.TXT: the header probe, then its data, which fails once.
    auto outcome = copy_test::Run(setup, "dump @DIR/dialog DOWN ENTER", [] {
        // The second read on A: is the one that fails. The first must succeed, or the error would
        // come while the file is still being probed.
        machine::InjectFault(machine::Fault::kRead, 'A', 2);
        ListBody();
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    auto rows = script_run::DumpedRows(setup.root, "dialog");
    EXPECT_EQ(rows[1], "READERR A: A:\\A.TXT");
    // The whole screen is read here, not just the title, to see that the dialog is the kind that
    // offers to ignore the file.
    EXPECT_EQ(rows[20], "NONVITAL");
    // The ignored file must not remain as an empty or partial copy.
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/A.TXT")));
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/B.TXT")), "b");
}

}  // namespace

namespace {

TEST(CopyFileList, LeavingSetupAtTheSourcePromptOfALaterPassWritesNoDisk) {
    copy_test::Script script = WithRows("1:BIG.DAT\n");
    CopyMachine setup = copy_test::MakeSetup("same_drive_quit_at_source", script);
    setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
    std::filesystem::create_directories(setup.Dir("target/LEARN"));
    const std::string bytes = Pattern(100000, 21);
    WriteFile(setup.Dir("source/BIG.DAT"), bytes);
    // The source disk happens to hold a file under the destination's name.
    WriteFile(setup.Dir("source/LEARN/BIG.DAT"), "kept");
    // Pass 2 asks for the source disk; the user puts it in and leaves
    // setup. Which disk is in is not known then: none is written.
    auto outcome = RunList(setup,
                           "insert A: 2 ENTER "
                           "dump @DIR/p2 insert A: 1 CTRL+X dump @DIR/closing ENTER",
                           "A:\\LEARN\\");
    // Leaving through CTRL+X and confirming INCSETUP with Enter ends with code 2, unlike the fatal
    // row errors, which end with 8 or 30.
    EXPECT_EQ(outcome.exitCode, 2) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "p2"), "INSDISKNOPATH A: Disk One BIG.DAT 1");
    EXPECT_EQ(DumpedTitle(setup, "closing"), "INCSETUP");
    EXPECT_EQ(ReadFile(setup.Dir("source/LEARN/BIG.DAT")), "kept");
    EXPECT_TRUE(ReadFile(setup.Dir("source/BIG.DAT")) == bytes);
}

}  // namespace

namespace {

TEST(CopyFileList, AFileGivenUpInALaterSameDrivePassIsUndoneOnTheTargetDisk) {
    struct Case {
        const char* name;
        const char* row;
        const char* destination;
        bool appended;
    };
    // The 10 in the second row is 8 plus 2, non-vital and appending. Undoing differs between the
    // two: a new file has to disappear, while an appended one has to be cut back to the length it
    // had before.
    const Case kCases[] = {
        {"new", "1:BIG.DAT,,8\n", "BIG.DAT", false},
        {"append", "1:BIG.DAT,\"ALL.DAT\",10\n", "ALL.DAT", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup =
            copy_test::MakeSetup(std::string("same_drive_give_up_") + c.name, WithRows(c.row));
        setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
        const std::string bytes = Pattern(100000, 21);
        WriteFile(setup.Dir("source/BIG.DAT"), bytes);
        // The old contents must be on the target before the run, since the append case is judged
        // by getting exactly these bytes back.
        if (c.appended)
            WriteFile(setup.Dir("target/LEARN/ALL.DAT"), "old contents|");
        std::filesystem::create_directories(setup.Dir("target/LEARN"));
        Dest = "A:\\LEARN\\";
        // Reads on A:: the header probe, the first chunk, then the second
        // chunk in pass 2 fails; the file is ignored and the target disk is
        // asked for to undo it.
        auto outcome =
            copy_test::Run(setup,
                           "insert A: 2 ENTER insert A: 1 ENTER dump @DIR/dialog DOWN ENTER "
                           "dump @DIR/undo insert A: 2 ENTER",
                           [] {
                               // The third read is the first one of pass 2, so by then the first
                               // load of 61440 bytes is already on the target and there is
                               // something to undo.
                               machine::InjectFault(machine::Fault::kRead, 'A', 3, true);
                               ListBody();
                           });
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        EXPECT_EQ(DumpedTitle(setup, "dialog"), "READERR A: A:\\BIG.DAT");
        // At the error the source disk is in the drive. The undo therefore needs a prompt of its
        // own before it may touch A:\LEARN\.
        EXPECT_EQ(DumpedTitle(setup, "undo"), "INSNEWDISK A: Target Disk");
        std::string target = setup.Dir("target/LEARN/") + c.destination;
        if (c.appended)
            EXPECT_EQ(ReadFile(target), "old contents|");
        else
            EXPECT_FALSE(Exists(target));
        EXPECT_TRUE(ReadFile(setup.Dir("source/BIG.DAT")) == bytes);
    }
}

}  // namespace

namespace {

TEST(CopyFileList, ASourceDiskLeftInForTheTargetIsNotWrittenWhenTheFileIsGivenUp) {
    struct Case {
        const char* name;
        const char* row;
        const char* keys;  // at the create error of pass 2
        int exitCode;
    };
    // Both cases reach the same create error and part at the second item of the dialog, which
    // leaves setup for a vital file and ignores a non-vital one.
    const Case kCases[] = {
        // Vital: the second item leaves setup.
        {"quit", "1:BIG.DAT\n", "DOWN ENTER dump @DIR/closing ENTER", 2},
        // Non-vital: ignored; the target disk is asked for to undo the file.
        {"ignore", "1:BIG.DAT,,8\n", "DOWN ENTER dump @DIR/undo insert A: 2 ENTER", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup =
            copy_test::MakeSetup(std::string("same_dir_give_up_") + c.name, WithRows(c.row));
        setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"});
        const std::string bytes = Pattern(100000, 21);
        WriteFile(setup.Dir("source/BIG.DAT"), bytes);
        // Pass 2 reads the source, then the source disk stays in at the
        // target prompt: the reopened file is not the one written so far.
        auto outcome = RunList(setup,
                               std::string("insert A: 2 ENTER insert A: 1 ENTER ENTER "
                                           "dump @DIR/create ") +
                                   c.keys,
                               "A:\\");
        EXPECT_EQ(outcome.exitCode, c.exitCode) << copy_test::Dump(outcome);
        EXPECT_EQ(DumpedTitle(setup, "create"), "CREATEERR A: A:\\BIG.DAT");
        // Holds for both ways out: the partial copy and the source share the path A:\BIG.DAT, so
        // undoing it with this disk in would destroy the original.
        EXPECT_TRUE(ReadFile(setup.Dir("source/BIG.DAT")) == bytes);
        // Only the ignored file is undone on the target. After leaving setup no target disk is
        // asked for, so nothing is expected of its contents.
        if (c.exitCode == 0) {
            EXPECT_EQ(DumpedTitle(setup, "undo"), "INSNEWDISK A: Target Disk");
            EXPECT_FALSE(Exists(setup.Dir("target/BIG.DAT")));
        }
    }
}

}  // namespace
