// CopyOneFile on a floppy source and a hard-disk destination: plain and
// packed files, the restored name, the row flags, time stamps, read-only
// destinations, and every failure with its retry and give-up paths.
#include "copy/copy_engine.h"

#include <cstring>
#include <string>
#include <vector>

#include "../../tools/cvpack/container_writer.h"
#include "../../tools/cvpack/lzss_encoder.h"
#include "console/keyboard.h"
#include "copy_fixture.h"
#include "machine/dos_files.h"
#include "machine/dos_keyboard.h"
#include "machine/dos_memory.h"

namespace {

using copy_test::CopyMachine;
using copy_test::DumpedTitle;
using copy_test::Exists;
using copy_test::Pattern;
using copy_test::ReadFile;
using copy_test::WriteFile;

// Packs bytes as the setup disks hold them: the LZSS stream goes into an SZ container whose header
// also states the unpacked length. That length is a separate argument because the coded stream
// alone does not carry it; SzStating below relies on it being a plain field it can overwrite.
std::string Sz(const std::string& bytes) {
    auto coded = cvpack::LzssEncode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto out = cvpack::SzContainer(coded, static_cast<uint32_t>(bytes.size()));
    return std::string(out.begin(), out.end());
}

// Like Sz, but for the KWAJ container, whose header parts are optional. The length is switched on
// here, and the extension is the original file's, from which the copy can restore a name; an empty
// one stands for a container that stores none.
std::string Kwaj(const std::string& bytes, const std::string& extension) {
    auto coded = cvpack::LzssEncode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    cvpack::KwajOptions options;
    options.length = true;
    options.extension = extension;
    std::vector<uint8_t> out;
    cvpack::KwajContainer(coded, static_cast<uint32_t>(bytes.size()), options, &out);
    return std::string(out.begin(), out.end());
}

// Source A:\ (a floppy with one disk), destination C:\DEST\.
CopyMachine FloppyToDisk(const std::string& name, long long destinationFree = -1) {
    CopyMachine setup = copy_test::MakeSetup(name);
    setup.AddDrive('A', machine::DriveKind::kRemovable, {"disk1"});
    // Entry 0 is C:, the drive MakeSetup brings with it, so the limit falls on the destination and
    // not on the floppy added above. The default of -1 means no limit.
    setup.config.drives[0].freeBytes = destinationFree;
    std::filesystem::create_directories(setup.Dir("c/DEST"));
    return setup;
}

// Arguments and result of one CopyOneFile call. CopyBody reads the first three fields inside the
// simulated run and writes the last, and the test looks at it after the run. A result still at
// -100 means that CopyOneFile did not return, as when the run ends in an exit from setup.
struct Call {
    std::string source;
    std::string destination;
    int16_t flags = 0;
    int result = -100;
};
// Shared by Copy, CopyBody and the tests. A test that calls Run itself has to fill it in first, or
// CopyBody would repeat the names of the previous copy.
Call call;

// DOS packs a date as years since 1980 in the top seven bits, then four bits of month and five of
// day, so 10 gives 1990 and the packed values sort like the dates. This one is 5120 + 32 + 1 =
// 5153.
constexpr uint16_t kOldDate = (10 << 9) | (1 << 5) | 1;   // 1990-01-01
constexpr uint16_t kNewDate = (30 << 9) | (6 << 5) | 15;  // 2010-06-15
// A DOS time holds the hour from bit 11 up, with the minutes and two-second steps below it, so
// noon is 24576 and adding 1 means two seconds later.
constexpr uint16_t kNoon = 12 << 11;

// Takes a DOS path and works through the simulated DOS, so the tests call it from inside the body
// given to Run. The handle is closed again at once, so the copy that follows opens the file
// afresh.
void SetStamp(const char* path, uint16_t date, uint16_t time) {
    int handle = dos::DosOpen(path, dos::kOpenRead);
    EXPECT_EQ(dos::DosSetFileTime(handle, date, time), 0);
    EXPECT_EQ(dos::DosClose(handle), 0);
}

// The last stamp read by GetStamp: the date in entry 0, the time in entry 1. It outlives the
// simulated run, so a test can compare it afterwards.
uint16_t Stamp[2];
void GetStamp(const char* path) {
    int handle = dos::DosOpen(path, dos::kOpenRead);
    EXPECT_EQ(dos::DosGetFileTime(handle, &Stamp[0], &Stamp[1]), 0);
    EXPECT_EQ(dos::DosClose(handle), 0);
}

// The body of most runs here. The two setters come first because the call passes the globals
// SourcePath and DestPath, which they fill. Tests that copy from a directory other than SourcePath
// call CopyOneFile themselves instead.
void CopyBody() {
    SetSourcePath("A:\\");
    SetDestPath("C:\\DEST\\");
    call.result = CopyOneFile(SourcePath, call.source.c_str(), DestPath, call.destination.c_str(),
                              call.flags);
}

// Runs one copy from start to end and returns what the run left on the screen and as exit code.
// The hook before runs inside the machine ahead of CopyBody, which is where stamps are set and
// faults armed. The hook atFirstKey goes to Run, and the full-disk tests use it to make room while
// the dialog is waiting.
copy_test::Outcome Copy(const CopyMachine& setup, const std::string& source,
                        const std::string& destination, int16_t flags, const std::string& keys = "",
                        std::function<void()> before = nullptr,
                        std::function<void()> atFirstKey = nullptr) {
    // A fresh Call also puts the result back to -100, so the outcome of an earlier copy cannot
    // pass for this one's.
    call = Call{source, destination, flags};
    return copy_test::Run(
        setup, keys,
        [before] {
            // Both hooks default to null, and calling an empty std::function would throw.
            if (before)
                before();
            CopyBody();
        },
        std::move(atFirstKey));
}

TEST(CopyOneFile, APlainFileIsCopiedByteForByteWithItsTimeStamp) {
    CopyMachine setup = FloppyToDisk("plain");
    // Long enough to need several chunks: files of 100000 bytes elsewhere in these tests are still
    // being read when their second chunk is asked for. A mistake at a chunk boundary would show in
    // the comparison below.
    const std::string bytes = Pattern(150000);
    WriteFile(setup.Dir("disk1/BIG.DAT"), bytes);
    auto outcome =
        Copy(setup, "BIG.DAT", "BIG.DAT", 0, "", [] { SetStamp("A:\\BIG.DAT", kOldDate, kNoon); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(call.result, 1);
    EXPECT_TRUE(ReadFile(setup.Dir("c/DEST/BIG.DAT")) == bytes);
    // The progress screen shows the file while it is copied.
    EXPECT_EQ(outcome.rows[1], "MCOPYING   A:\\BIG.DAT C:\\DEST\\BIG.DAT");
}

// An empty file has no chunk to write, so this shows that both the creation of the file and its
// stamp do not depend on data having been copied.
TEST(CopyOneFile, TheDestinationGetsTheSourcesDateAndTimeEvenWhenEmpty) {
    CopyMachine setup = FloppyToDisk("empty");
    WriteFile(setup.Dir("disk1/EMPTY.TXT"), "");
    call = Call{"EMPTY.TXT", "EMPTY.TXT", 0};
    // Run is called directly because GetStamp has to follow the copy while the simulated machine
    // is still there, and Copy has a hook only before it.
    auto outcome = copy_test::Run(setup, "", [] {
        SetStamp("A:\\EMPTY.TXT", kOldDate, kNoon);
        CopyBody();
        GetStamp("C:\\DEST\\EMPTY.TXT");
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    ASSERT_TRUE(Exists(setup.Dir("c/DEST/EMPTY.TXT")));
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/EMPTY.TXT")), "");
    EXPECT_EQ(Stamp[0], kOldDate);
    EXPECT_EQ(Stamp[1], kNoon);
}

TEST(CopyOneFile, APackedFileIsExpandedUnderThePlainName) {
    CopyMachine setup = FloppyToDisk("packed");
    // Two kinds of data in one stream of 120000 bytes: the pattern, then a long run of one letter,
    // which LZSS codes as matches against what it has just written.
    const std::string bytes = Pattern(90000, 7) + std::string(30000, 'z');
    WriteFile(setup.Dir("disk1/SETUP.EX$"), Sz(bytes));
    // The row asks for SETUP.EXE while the disk holds only SETUP.EX$, so the copy has to find the
    // packed name by itself, with '$' in place of the last letter.
    auto outcome = Copy(setup, "SETUP.EXE", "SETUP.EXE", 0);
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_TRUE(ReadFile(setup.Dir("c/DEST/SETUP.EXE")) == bytes);
}

// The destination is given under its packed name, the same as the source, and the extension in the
// KWAJ header decides the final one. For FOO.EX$ with "exe" stored, EX$ is replaced and the
// letters are raised, which gives FOO.EXE. Without a usable extension the packed name stays,
// though the contents are still expanded.
TEST(CopyOneFile, TheStoredExtensionRestoresTheName) {
    struct Case {
        const char* name;
        const char* source;
        const char* stored;
        const char* result;
    };
    const Case kCases[] = {
        {"exe", "FOO.EX$", "EXE", "FOO.EXE"},
        {"lower_case", "FOO.EX$", "exe", "FOO.EXE"},
        // A blank stored extension: the file had none.
        {"blank", "FOO.EX$", " ", "FOO"},
        // A name without a '.' gets one before the extension.
        {"no_dot", "FOO$", "TXT", "FOO$.TXT"},
        // Characters no 8.3 name holds: the name stays.
        {"bad_characters", "FOO.EX$", "E*E", "FOO.EX$"},
        {"none_stored", "FOO.EX$", "", "FOO.EX$"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = FloppyToDisk(std::string("restore_") + c.name);
        WriteFile(setup.Dir("disk1/") + c.source, Kwaj("contents", c.stored));
        auto outcome = Copy(setup, c.source, c.source, 0);
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        EXPECT_EQ(ReadFile(setup.Dir("c/DEST/") + c.result), "contents");
        // The progress screen names the file as it is written.
        EXPECT_EQ(outcome.rows[1],
                  std::string("MCOPYING   A:\\") + c.source + " C:\\DEST\\" + c.result);
        // Exactly one file may be in the destination. A copy left under the packed name next to
        // the restored one would pass the check of the contents above but not this count.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(setup.Dir("c/DEST")))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1u);
    }
}

TEST(CopyOneFile, KeepExistingLeavesTheFileButStillReadsTheSource) {
    CopyMachine setup = FloppyToDisk("keep");
    WriteFile(setup.Dir("disk1/LLUM.INI"), "new");
    WriteFile(setup.Dir("c/DEST/LLUM.INI"), "the user's own");
    // The copy is expected to run through without a dialog, as no keys are scripted, and to leave
    // the old contents alone.
    auto outcome = Copy(setup, "LLUM.INI", "LLUM.INI", kCopyKeepExisting);
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/LLUM.INI")), "the user's own");

    // A missing source still raises the read error.
    CopyMachine missing = FloppyToDisk("keep_missing");
    WriteFile(missing.Dir("c/DEST/LLUM.INI"), "the user's own");
    // The non-vital flag is added so that the second item of the dialog is Ignore and the run can
    // end with exit code 0. The flag to keep the file does not cut the work short: the source is
    // looked for even though the destination is already there.
    outcome = Copy(missing, "LLUM.INI", "LLUM.INI", kCopyKeepExisting | kCopyNonVital,
                   "dump @DIR/dialog DOWN ENTER");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(missing, "dialog"), "READERR A: A:\\LLUM.INI");
    EXPECT_EQ(ReadFile(missing.Dir("c/DEST/LLUM.INI")), "the user's own");
}

// The old text is 13 bytes long and ends in '|' to mark the seam. The result must be those 13
// bytes followed by the 70000 new ones, with nothing overwritten or lost where a new chunk starts.
TEST(CopyOneFile, AppendAddsToTheOldContents) {
    CopyMachine setup = FloppyToDisk("append");
    const std::string bytes = Pattern(70000, 3);
    WriteFile(setup.Dir("disk1/PART.DAT"), bytes);
    WriteFile(setup.Dir("c/DEST/ALL.DAT"), "old contents|");
    auto outcome = Copy(setup, "PART.DAT", "ALL.DAT", kCopyAppend);
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/ALL.DAT")), "old contents|" + bytes);
}

TEST(CopyOneFile, AnAbandonedAppendCutsBackToTheOldLength) {
    CopyMachine setup = FloppyToDisk("append_abandoned");
    // At 100000 bytes the first chunk has already been added to ALL.DAT when the second read
    // fails, so there is something to cut back.
    WriteFile(setup.Dir("disk1/PART.DAT"), Pattern(100000, 3));
    WriteFile(setup.Dir("c/DEST/ALL.DAT"), "old contents|");
    // Reads: the header probe, the first chunk, then the second fails.
    auto outcome = Copy(setup, "PART.DAT", "ALL.DAT", kCopyAppend | kCopyNonVital,
                        "dump @DIR/dialog DOWN ENTER",
                        [] { machine::InjectFault(machine::Fault::kRead, 'A', 3, true); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dialog"), "READERR A: A:\\PART.DAT");
    // Deleting the file, the right answer for one made by the call itself, would lose the old text
    // here. The file has to go back to its 13 bytes.
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/ALL.DAT")), "old contents|");
}

TEST(CopyOneFile, AReadErrorOnAVitalFileOffersRetryAndQuit) {
    CopyMachine setup = FloppyToDisk("read_vital");
    const std::string bytes = Pattern(100000, 5);
    WriteFile(setup.Dir("disk1/CORE.DLL"), bytes);
    // Retry: the second chunk is read again and the file completes.
    auto outcome = Copy(setup, "CORE.DLL", "CORE.DLL", 0, "dump @DIR/dialog ENTER",
                        [] { machine::InjectFault(machine::Fault::kRead, 'A', 3); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    // Row 1 holds the title and row 5 the second item of the dialog. For a file without the
    // non-vital flag that item is the way out of setup; the non-vital test below finds Ignore in
    // the same row.
    auto rows = script_run::DumpedRows(setup.root, "dialog");
    EXPECT_EQ(rows[1], "READERR A: A:\\CORE.DLL");
    EXPECT_NE(rows[5].find("Exit Setup"), std::string::npos) << script_run::Dump(rows);
    EXPECT_TRUE(ReadFile(setup.Dir("c/DEST/CORE.DLL")) == bytes);

    // The second item leaves setup through the closing screen.
    CopyMachine quit = FloppyToDisk("read_vital_quit");
    WriteFile(quit.Dir("disk1/CORE.DLL"), bytes);
    // DOWN ENTER picks the exit, the dump catches the closing screen, and the last ENTER leaves
    // it. The fault now has true as its last argument and so persists, where the retry case above
    // fails only once.
    outcome = Copy(quit, "CORE.DLL", "CORE.DLL", 0, "DOWN ENTER dump @DIR/closing ENTER",
                   [] { machine::InjectFault(machine::Fault::kRead, 'A', 3, true); });
    // Exit code 2 is the user leaving setup. The fatal errors tested further down end with 30, and
    // lack of memory with 10.
    EXPECT_EQ(outcome.exitCode, 2) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(quit, "closing"), "INCSETUP");
    // Leaving setup gives the file up: no cut copy stays under its name.
    EXPECT_FALSE(Exists(quit.Dir("c/DEST/CORE.DLL")));
}

TEST(CopyOneFile, LeavingSetupFromAWriteErrorGivesTheFileUp) {
    // A new file goes again; an appended one is cut back to its old length.
    CopyMachine made = FloppyToDisk("quit_write_new", 30000);
    WriteFile(made.Dir("disk1/BIG.DAT"), Pattern(100000, 9));
    // The disk has room for 30000 of the 100000 bytes, so the write fails with part of the file
    // made. The first ENTER chooses to exit and the second answers the closing screen.
    auto outcome = Copy(made, "BIG.DAT", "BIG.DAT", 0, "DOWN ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 2) << copy_test::Dump(outcome);
    EXPECT_FALSE(Exists(made.Dir("c/DEST/BIG.DAT")));

    CopyMachine appended = FloppyToDisk("quit_write_append", 30000);
    WriteFile(appended.Dir("disk1/BIG.DAT"), Pattern(100000, 9));
    WriteFile(appended.Dir("c/DEST/ALL.DAT"), "old contents|");
    // The same failure on a file that was there before the call: what counts is the state before
    // the call, so the old 13 bytes stay and only the added part goes.
    outcome = Copy(appended, "BIG.DAT", "ALL.DAT", kCopyAppend, "DOWN ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 2) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(appended.Dir("c/DEST/ALL.DAT")), "old contents|");
}

TEST(CopyOneFile, AReadErrorOnANonVitalFileCanBeIgnored) {
    CopyMachine setup = FloppyToDisk("read_nonvital");
    WriteFile(setup.Dir("disk1/README.TXT"), Pattern(100000, 5));
    auto outcome =
        Copy(setup, "README.TXT", "README.TXT", kCopyNonVital, "dump @DIR/dialog DOWN ENTER",
             [] { machine::InjectFault(machine::Fault::kRead, 'A', 3, true); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    // The result is 1 although the file was given up. It tells the caller to carry on, not that
    // the file has arrived.
    EXPECT_EQ(call.result, 1);
    auto rows = script_run::DumpedRows(setup.root, "dialog");
    EXPECT_EQ(rows[1], "READERR A: A:\\README.TXT");
    EXPECT_EQ(rows[20], "NONVITAL");
    EXPECT_NE(rows[5].find("Ignore"), std::string::npos) << script_run::Dump(rows);
    // The file this call made is not left behind cut short.
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/README.TXT")));
}

// C: has 80000 bytes free beside the 50000 of FILLER, so a file of 100000 cannot fit. FILLER is
// deleted while the dialog waits, which makes 130000, enough for the retry. The comparison at the
// end also shows that the part already written is neither doubled nor left out.
TEST(CopyOneFile, AFullDiskMidFileIsAWriteErrorAndRetryCompletesTheFile) {
    CopyMachine setup = FloppyToDisk("full_disk", 80000);
    const std::string bytes = Pattern(100000, 9);
    WriteFile(setup.Dir("disk1/BIG.DAT"), bytes);
    WriteFile(setup.Dir("c/FILLER"), std::string(50000, 'f'));
    auto outcome = Copy(setup, "BIG.DAT", "BIG.DAT", 0, "dump @DIR/dialog ENTER", nullptr,
                        [] { EXPECT_EQ(dos::DosDelete("C:\\FILLER"), 0); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dialog"), "WRITEERR C: C:\\DEST\\BIG.DAT");
    EXPECT_TRUE(ReadFile(setup.Dir("c/DEST/BIG.DAT")) == bytes);
}

// The same sizes as in the test above, but here the write fails inside the decoder. It has no
// chunk to write again, so the retry starts the expansion over, and the output must not begin
// behind what the first try left.
TEST(CopyOneFile, AFullDiskWhileExpandingIsAWriteErrorAndRetryExpandsAgain) {
    CopyMachine setup = FloppyToDisk("full_disk_packed", 80000);
    const std::string bytes = Pattern(100000, 11);
    WriteFile(setup.Dir("disk1/BIG.DA$"), Sz(bytes));
    WriteFile(setup.Dir("c/FILLER"), std::string(50000, 'f'));
    auto outcome = Copy(setup, "BIG.DAT", "BIG.DAT", 0, "dump @DIR/dialog ENTER", nullptr,
                        [] { EXPECT_EQ(dos::DosDelete("C:\\FILLER"), 0); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dialog"), "WRITEERR C: C:\\DEST\\BIG.DAT");
    EXPECT_TRUE(ReadFile(setup.Dir("c/DEST/BIG.DAT")) == bytes);
}

// There was no BIG.DAT before the call, so giving up means that none may be there afterwards, and
// the exit code is still 0 because the file is not vital.
TEST(CopyOneFile, AWriteErrorGivenUpDeletesTheFileThisCallMade) {
    CopyMachine setup = FloppyToDisk("full_disk_give_up", 30000);
    WriteFile(setup.Dir("disk1/BIG.DAT"), Pattern(100000, 9));
    auto outcome = Copy(setup, "BIG.DAT", "BIG.DAT", kCopyNonVital, "DOWN ENTER");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/BIG.DAT")));
}

// The source is stamped noon on 1990-01-01 in each case and only the date of the destination
// changes. The question comes up for a strictly newer destination: ENTER keeps it, DOWN ENTER
// replaces it, and two steps down leave setup, with one more ENTER for the closing screen.
TEST(CopyOneFile, TimeStamps) {
    struct Case {
        const char* name;
        uint16_t destinationDate;
        const char* keys;
        bool asked;
        bool replaced;
        int exitCode;
    };
    const Case kCases[] = {
        // Equal stamps are not newer: nothing is asked.
        {"equal", kOldDate, "", false, true, 0},
        {"older", (9 << 9) | (1 << 5) | 1, "", false, true, 0},
        {"newer_keep", kNewDate, "dump @DIR/dialog ENTER", true, false, 0},
        {"newer_replace", kNewDate, "dump @DIR/dialog DOWN ENTER", true, true, 0},
        {"newer_quit", kNewDate, "dump @DIR/dialog DOWN DOWN ENTER ENTER", true, false, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = FloppyToDisk(std::string("stamp_") + c.name);
        WriteFile(setup.Dir("disk1/LESSON.DAT"), "from the disk");
        WriteFile(setup.Dir("c/DEST/LESSON.DAT"), "on the hard disk");
        // Static, so that the lambda can read it without a capture. It is set again for each case
        // before the run starts.
        static uint16_t destinationDate;
        destinationDate = c.destinationDate;
        auto outcome = Copy(setup, "LESSON.DAT", "LESSON.DAT", kCopyAskIfNewer, c.keys, [] {
            SetStamp("A:\\LESSON.DAT", kOldDate, kNoon);
            SetStamp("C:\\DEST\\LESSON.DAT", destinationDate, kNoon);
        });
        EXPECT_EQ(outcome.exitCode, c.exitCode) << copy_test::Dump(outcome);
        // The file exists once the scripted dump has been carried out, so it stands for the
        // question having been asked.
        EXPECT_EQ(Exists(setup.root + "/dialog"), c.asked);
        if (c.asked) {
            EXPECT_EQ(DumpedTitle(setup, "dialog"), "TIMESTAMPERR C: C:\\DEST\\LESSON.DAT");
        }
        EXPECT_EQ(ReadFile(setup.Dir("c/DEST/LESSON.DAT")),
                  c.replaced ? "from the disk" : "on the hard disk");
    }
}

// The question needs both the flag of the row and the global check. Here the flag is set and the
// destination is twenty years newer, yet with the check off the file is replaced without a key
// being read.
TEST(CopyOneFile, WithoutTheCheckSwitchedOnANewerFileIsReplaced) {
    CopyMachine setup = FloppyToDisk("stamp_switched_off");
    WriteFile(setup.Dir("disk1/LESSON.DAT"), "from the disk");
    WriteFile(setup.Dir("c/DEST/LESSON.DAT"), "on the hard disk");
    auto outcome = Copy(setup, "LESSON.DAT", "LESSON.DAT", kCopyAskIfNewer, "", [] {
        SetTimeStampCheck(false);
        SetStamp("A:\\LESSON.DAT", kOldDate, kNoon);
        SetStamp("C:\\DEST\\LESSON.DAT", kNewDate, kNoon);
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/LESSON.DAT")), "from the disk");
}

// A read-only destination has its own dialog, in which DOWN ENTER skips the file. The run then
// goes on with exit code 0 even though the row has no non-vital flag, unlike a read error on such
// a file. Retry takes the attribute away before it creates the file.
TEST(CopyOneFile, AReadOnlyDestination) {
    struct Case {
        const char* name;
        const char* keys;
        const char* contents;
    };
    const Case kCases[] = {
        {"retry_clears_it", "dump @DIR/dialog ENTER", "from the disk"},
        {"skip", "dump @DIR/dialog DOWN ENTER", "read-only copy"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = FloppyToDisk(std::string("readonly_") + c.name);
        WriteFile(setup.Dir("disk1/LOCKED.DAT"), "from the disk");
        WriteFile(setup.Dir("c/DEST/LOCKED.DAT"), "read-only copy");
        auto outcome = Copy(setup, "LOCKED.DAT", "LOCKED.DAT", 0, c.keys, [] {
            EXPECT_EQ(dos::DosSetAttributes("C:\\DEST\\LOCKED.DAT", dos::kAttrReadOnly), 0);
        });
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        EXPECT_EQ(DumpedTitle(setup, "dialog"), "READONLYERR C: C:\\DEST\\LOCKED.DAT");
        EXPECT_EQ(ReadFile(setup.Dir("c/DEST/LOCKED.DAT")), c.contents);
    }
}

TEST(CopyOneFile, AnUnreadableContainerHeaderIsAReadError) {
    CopyMachine setup = FloppyToDisk("bad_header");
    // The "SZ " magic with a wrong eighth byte.
    WriteFile(setup.Dir("disk1/DATA.BI$"), std::string("SZ \x88\xF0\x27\x33\x00rest", 12));
    // The first ENTER retries and meets the same header, so the dialog comes back, and DOWN ENTER
    // then ignores the file. The packed bytes must not be installed as they are, although the file
    // itself can be read.
    auto outcome =
        Copy(setup, "DATA.BIN", "DATA.BIN", kCopyNonVital, "dump @DIR/dialog ENTER DOWN ENTER");
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dialog"), "READERR A: A:\\DATA.BIN");
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/DATA.BIN")));
}

TEST(CopyOneFile, AFileIsNeverCopiedOntoItself) {
    CopyMachine setup = copy_test::MakeSetup("onto_itself");
    WriteFile(setup.Dir("c/LUM/LUMHELP.EXE"), "the help program");
    call = Call{};
    auto outcome = copy_test::Run(setup, "", [] {
        SetDestPath("C:\\LUM\\");
        // The two directories differ only in case and are the same to DOS. Creating the
        // destination would empty the source before it was read, so the copy has to notice this
        // first. It reports 1, where CopyFileInDir gives 0 for the same situation.
        call.result = CopyOneFile("C:\\LUM\\", "LUMHELP.EXE", "c:\\lum\\", "LUMHELP.EXE", 0);
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(call.result, 1);
    EXPECT_EQ(ReadFile(setup.Dir("c/LUM/LUMHELP.EXE")), "the help program");
}

// Destination names are followed step by step from DestPath. SUB\..\G.TXT goes one level down and
// one up and ends at G.TXT; SUB\..\..\G.TXT goes one level above the start and is refused. So are
// a name with a drive and SUB\.., which ends at the directory itself and names no file. A leading
// backslash counts from the destination, not from the root of the drive.
TEST(CopyOneFile, DestinationNamesStayInsideTheDestination) {
    struct Case {
        const char* destination;
        bool refused;
        const char* file;  // under c/DEST when accepted
    };
    const Case kCases[] = {
        {"..\\OUT.TXT", true, ""},
        {"SUB\\..\\..\\OUT.TXT", true, ""},
        {"C:\\OUT.TXT", true, ""},
        {"SUB\\..", true, ""},
        {"\\IN.TXT", false, "IN.TXT"},
        {"SUB\\IN.TXT", false, "SUB/IN.TXT"},
        // A ".." that stays inside the destination is taken as it reads.
        {"SUB\\..\\G.TXT", false, "G.TXT"},
        {"\\SUB\\..\\G.TXT", false, "G.TXT"},
        {"SUB\\..\\SUB\\IN.TXT", false, "SUB/IN.TXT"},
        {"SUB\\..\\..\\G.TXT", true, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.destination);
        CopyMachine setup = FloppyToDisk("names");
        std::filesystem::create_directories(setup.Dir("c/DEST/SUB"));
        WriteFile(setup.Dir("disk1/A.TXT"), "a");
        auto outcome = Copy(setup, "A.TXT", c.destination, 0);
        if (c.refused) {
            // A refused name is a fatal error that ends setup with a message, not a dialog with a
            // retry, since asking again could not change the name.
            EXPECT_EQ(outcome.exitCode, 30) << copy_test::Dump(outcome);
            EXPECT_EQ(outcome.rows[22], "Bad full path '" + std::string(c.destination) + "'.");
            // C:\OUT.TXT is where the first three names would have led had they been followed.
            EXPECT_FALSE(Exists(setup.Dir("c/OUT.TXT")));
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
            EXPECT_EQ(ReadFile(setup.Dir("c/DEST/") + c.file), "a");
        }
    }
}

// The source is on the disk, so it is the flag that keeps the file from being copied. The result
// is 1, as for a row that was carried out.
TEST(CopyOneFile, ARowWithSkipCopiesNothing) {
    CopyMachine setup = FloppyToDisk("skip");
    WriteFile(setup.Dir("disk1/A.TXT"), "a");
    auto outcome = Copy(setup, "A.TXT", "A.TXT", kCopySkip);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(call.result, 1);
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/A.TXT")));
}

// The budget of 100000 bytes is half the length of the file and has to cover the other needs of
// the run too. What is checked is the outcome: the copy goes on with the memory it can get and the
// file arrives whole.
TEST(CopyOneFile, ASmallMemoryBudgetHalvesTheBuffer) {
    CopyMachine setup = FloppyToDisk("small_memory");
    setup.config.memoryBudget = 100000;
    const std::string bytes = Pattern(200000, 13);
    WriteFile(setup.Dir("disk1/BIG.DAT"), bytes);
    auto outcome = Copy(setup, "BIG.DAT", "BIG.DAT", 0);
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_TRUE(ReadFile(setup.Dir("c/DEST/BIG.DAT")) == bytes);
}

}  // namespace

namespace {

// Starts as true so that a run which ends before asking DosInputReady fails the test.
bool KeysLeft = true;

TEST(CopyOneFile, KeysTypedAheadAreDroppedAndCtrlXAmongThemLeavesSetup) {
    CopyMachine setup = FloppyToDisk("type_ahead");
    WriteFile(setup.Dir("disk1/A.TXT"), "a");
    call = Call{"A.TXT", "A.TXT", 0};
    // ReadKey takes the scripted ENTER first, so the keys of the "ahead" line are already waiting
    // when the copy begins. The copy has to drop them, or they would answer the next dialog
    // unseen.
    auto outcome = copy_test::Run(setup, "ENTER\nahead \"xy\"\n", [] {
        ReadKey();
        CopyBody();
        KeysLeft = dos::DosInputReady();
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_FALSE(KeysLeft);
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/A.TXT")), "a");

    CopyMachine quit = FloppyToDisk("type_ahead_exit");
    WriteFile(quit.Dir("disk1/A.TXT"), "a");
    // The same start with CTRL+X behind a plain key. Dropping the keys still means looking at each
    // one, and setup is left before A.TXT is made.
    outcome = copy_test::Run(quit, "ENTER\nahead \"x\" CTRL+X\ndump @DIR/closing ENTER", [] {
        ReadKey();
        CopyBody();
    });
    EXPECT_EQ(outcome.exitCode, 2) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(quit, "closing"), "INCSETUP");
    EXPECT_FALSE(Exists(quit.Dir("c/DEST/A.TXT")));
}

TEST(CopyOneFile, SameDriveModeFollowsTheSourceDirectoryOfTheCall) {
    // SourcePath and DestPath share the floppy, but the help program comes
    // from the hard disk: no disk is asked for.
    CopyMachine setup = copy_test::MakeSetup("same_drive_by_call");
    setup.AddDrive('A', machine::DriveKind::kRemovable, {"source", "target"}, -1, 2);
    WriteFile(setup.Dir("c/LUM/LUMHELP.EXE"), "help");
    auto outcome = copy_test::Run(setup, "", [] {
        SetSourcePath("A:\\");
        SetDestPath("A:\\");
        // The source directory is passed in the call and differs from SourcePath, so the copy must
        // judge by its argument. Going by the two globals, both A:, it would take this for a copy
        // from disk to disk in one drive.
        CopyOneFile("C:\\LUM\\", "LUMHELP.EXE", DestPath, "LLUMHELP.EXE", 0);
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.Dir("target/LLUMHELP.EXE")), "help");
}

}  // namespace

namespace {

TEST(CopyOneFile, ADestinationThatCannotBeCreatedAsksAtOnce) {
    CopyMachine setup = FloppyToDisk("create_fails");
    WriteFile(setup.Dir("disk1/A.TXT"), "a");
    // One failed create: the dialog comes up for it, and retry makes the file.
    auto outcome = Copy(setup, "A.TXT", "A.TXT", 0, "dump @DIR/dialog ENTER",
                        [] { machine::InjectFault(machine::Fault::kCreate, 'C', 1); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dialog"), "CREATEERR C: C:\\DEST\\A.TXT");
    EXPECT_EQ(ReadFile(setup.Dir("c/DEST/A.TXT")), "a");

    // Giving up makes nothing.
    CopyMachine give_up = FloppyToDisk("create_fails_give_up");
    WriteFile(give_up.Dir("disk1/A.TXT"), "a");
    // With the fault persisting, a second try could not succeed either. The non-vital flag makes
    // DOWN ENTER the choice to ignore the file.
    outcome = Copy(give_up, "A.TXT", "A.TXT", kCopyNonVital, "DOWN ENTER",
                   [] { machine::InjectFault(machine::Fault::kCreate, 'C', 1, true); });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_FALSE(Exists(give_up.Dir("c/DEST/A.TXT")));
}

}  // namespace

namespace {

// DestIsNewer takes two open handles, source first, and gives 1 only when the destination is
// strictly later. The time decides only between equal dates, and a handle whose stamp cannot be
// read gives 0, so a caller has no reason to ask the user.
TEST(DestIsNewer, ComparesTheDateThenTheTimeUnsigned) {
    struct Case {
        const char* name;
        uint16_t sourceDate, sourceTime, destinationDate, destinationTime;
        int expected;
    };
    // 0x8000 and above: years from 2044, larger only as unsigned values.
    constexpr uint16_t kLateDate = (64 << 9) | (1 << 5) | 1;
    // In "earlier_date_later_time" the date 5153 is below 15567, so the later time does not count.
    // In "high_bit_date" the destination is 64 * 512 + 33 = 32801; read as a signed 16-bit number
    // that would be -32735 and seem older than 15567.
    const Case kCases[] = {
        {"equal", kOldDate, kNoon, kOldDate, kNoon, 0},
        {"later_date", kOldDate, kNoon, kNewDate, kNoon, 1},
        {"earlier_date_later_time", kNewDate, kNoon, kOldDate, kNoon + 1, 0},
        {"same_date_later_time", kOldDate, kNoon, kOldDate, kNoon + 1, 1},
        {"same_date_earlier_time", kOldDate, kNoon, kOldDate, (11 << 11) | (59 << 5), 0},
        {"high_bit_date", kNewDate, kNoon, kLateDate, 0, 1},
        {"high_bit_source", kLateDate, 0, kNewDate, kNoon, 0},
    };
    static const Case* current;
    static int results[3];
    static uint16_t readBack[2];
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = FloppyToDisk(std::string("dest_is_newer_") + c.name);
        WriteFile(setup.Dir("c/SRC.DAT"), "s");
        WriteFile(setup.Dir("c/DST.DAT"), "d");
        current = &c;
        auto outcome = copy_test::Run(setup, "", [] {
            // SetStamp opens and closes the files itself, so both stamps are in place before the
            // two handles to be compared are opened.
            SetStamp("C:\\SRC.DAT", current->sourceDate, current->sourceTime);
            SetStamp("C:\\DST.DAT", current->destinationDate, current->destinationTime);
            int source = dos::DosOpen("C:\\SRC.DAT", dos::kOpenRead);
            int destination = dos::DosOpen("C:\\DST.DAT", dos::kOpenRead);
            results[0] = DestIsNewer(source, destination);
            // A handle that is not open gives 0 either way round.
            results[1] = DestIsNewer(-1, destination);
            results[2] = DestIsNewer(source, -1);
            EXPECT_EQ(dos::DosGetFileTime(destination, &readBack[0], &readBack[1]), 0);
            EXPECT_EQ(dos::DosClose(source), 0);
            EXPECT_EQ(dos::DosClose(destination), 0);
        });
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        EXPECT_EQ(results[0], c.expected);
        EXPECT_EQ(results[1], 0);
        EXPECT_EQ(results[2], 0);
        // The stamps compared are the ones set.
        EXPECT_EQ(readBack[0], c.destinationDate);
        EXPECT_EQ(readBack[1], c.destinationTime);
    }
}

}  // namespace

namespace {

// A container as the tools write it, with the length its header states
// changed (a stream that disagrees with its header).
std::string SzStating(const std::string& bytes, uint32_t stated) {
    // Starts from a valid container, so that the stated length is the one thing wrong with it.
    std::string packed = Sz(bytes);
    // The length is four bytes from offset 8, lowest byte first. For 100001, which is 0x186A1, the
    // loop writes A1, 86, 01 and 00.
    for (int i = 0; i < 4; i++) packed[8 + i] = static_cast<char>((stated >> (8 * i)) & 0xFF);
    return packed;
}

// Failures of the source, however they show (a failed read or seek back
// while recognising the container, a container cut inside its header, a
// read error while decoding, a stream that disagrees with its header), are
// read errors naming the source's drive; retry opens the file again and
// the destination ends whole, or the file is given up and nothing of it
// stays. None of them installs the packed bytes or a cut file.
TEST(CopyOneFile, FailuresOfTheSourceAreReadErrors) {
    const std::string bytes = Pattern(100000, 17);
    const std::string text = "[lumen]\r\nload=\r\nrun=\r\n";
    struct Case {
        const char* name;
        const char* stored;  // the name on the disk
        std::string contents;
        machine::Fault fault;
        int nth;  // 0: no fault
        const char* keys;
        std::string expected;  // "" : the destination is absent
    };
    // The number of the failing read picks the stage of a packed file: read 1 is the magic, read 2
    // the length, read 3 the decoder's first. The faults are armed just before CopyBody and strike
    // once, so a retry gets through. The cut header and the wrong length are damage in the file
    // itself and come back on each try.
    const Case kCases[] = {
        {"a failed read of the SZ magic", "LLUM.EX$", Sz(bytes), machine::Fault::kRead, 1,
         "dump @DIR/dialog ENTER", bytes},
        {"a failed read of the SZ length", "LLUM.EX$", Sz(bytes), machine::Fault::kRead, 2,
         "dump @DIR/dialog ENTER", bytes},
        {"a failed read of the KWAJ magic", "LLUM.EX$", Kwaj(text, ""), machine::Fault::kRead, 1,
         "dump @DIR/dialog ENTER", text},
        {"a failed seek back to the start of a plain file", "LLUM.EXE", text, machine::Fault::kSeek,
         1, "dump @DIR/dialog ENTER", text},
        {"the SZ header cut inside its length", "LLUM.EX$",
         std::string("SZ \x88\xF0\x27\x33\xD1\x05\x00", 10), machine::Fault::kRead, 0,
         "dump @DIR/dialog DOWN ENTER", ""},
        // -15: the decoder's read fails; retry decodes the file again.
        {"a read error while decoding", "LLUM.EX$", Sz(bytes), machine::Fault::kRead, 3,
         "dump @DIR/dialog ENTER", bytes},
        // -12: the damage stays, so does the dialog, until the user gives up.
        {"a stream shorter than its header says", "LLUM.EX$", SzStating(bytes, 100001),
         machine::Fault::kRead, 0, "dump @DIR/dialog ENTER dump @DIR/again DOWN ENTER", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = FloppyToDisk("source_fails");
        WriteFile(setup.Dir("disk1/") + c.stored, c.contents);
        static const Case* current;
        current = &c;
        auto outcome = Copy(setup, "LLUM.EXE", "LLUM.EXE", kCopyNonVital, c.keys, [] {
            if (current->nth > 0)
                machine::InjectFault(current->fault, 'A', current->nth);
        });
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        // Without the dump there is no title to compare, so the case is reported as failed here
        // and the loop goes on with the next one.
        if (!Exists(setup.root + "/dialog")) {
            ADD_FAILURE() << "no dialog";
            continue;
        }
        // The title has the name that was asked for, LLUM.EXE, even where the disk holds LLUM.EX$.
        EXPECT_EQ(DumpedTitle(setup, "dialog"), "READERR A: A:\\LLUM.EXE");
        // Only the last case makes this second dump. Its stream unpacks to 100000 bytes where the
        // header says 100001, so the retry ends in the same error.
        if (Exists(setup.root + "/again")) {
            EXPECT_EQ(DumpedTitle(setup, "again"), "READERR A: A:\\LLUM.EXE");
        }
        if (c.expected.empty()) {
            EXPECT_FALSE(Exists(setup.Dir("c/DEST/LLUM.EXE")));
        } else {
            EXPECT_TRUE(ReadFile(setup.Dir("c/DEST/LLUM.EXE")) == c.expected);
        }
    }
}

// A fatal error in the middle of a file gives the file up first: nothing
// stays cut under its final name.
TEST(CopyOneFile, AFatalSeekErrorMidFileGivesTheFileUpFirst) {
    CopyMachine setup = FloppyToDisk("fatal_mid_file", 80000);
    // A packed file matters here: a plain one is sought back to its start when it is recognised,
    // and would meet the armed seek fault before a byte was written. With this one the first seek
    // on A: comes with the retry after the full disk.
    WriteFile(setup.Dir("disk1/BIG.DA$"), Sz(Pattern(100000, 11)));
    // The disk fills while expanding; on retry the source cannot be put
    // back at its data.
    auto outcome = Copy(setup, "BIG.DAT", "BIG.DAT", 0, "dump @DIR/dialog ENTER",
                        [] { machine::InjectFault(machine::Fault::kSeek, 'A', 1, true); });
    // The retry does not lead back to the dialog: a source that cannot be put back is fatal and
    // ends setup with a message. BIG.DAT is deleted on the way out.
    EXPECT_EQ(outcome.exitCode, 30) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dialog"), "WRITEERR C: C:\\DEST\\BIG.DAT");
    EXPECT_EQ(outcome.rows[22], "Seek Error during compression recovery.");
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/BIG.DAT")));
}

// A copy from another directory than SourcePath (the Lumen directory on
// C:, while the disks are in A:) names the drive of its file.
TEST(CopyOneFile, ErrorsNameTheDriveOfTheFileConcerned) {
    CopyMachine setup = FloppyToDisk("drive_of_the_file");
    WriteFile(setup.Dir("c/LUM/LUMHELP.EXE"), Pattern(1000, 3));
    auto outcome = copy_test::Run(setup, "dump @DIR/dialog DOWN ENTER", [] {
        SetSourcePath("A:\\");
        SetDestPath("C:\\DEST\\");
        // The container check reads first, then the chunk.
        machine::InjectFault(machine::Fault::kRead, 'C', 2, true);
        CopyOneFile("C:\\LUM\\", "LUMHELP.EXE", DestPath, "LLUMHELP.EXE", kCopyNonVital);
    });
    EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
    EXPECT_EQ(DumpedTitle(setup, "dialog"), "READERR C: C:\\LUM\\LUMHELP.EXE");
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/LLUMHELP.EXE")));
}

}  // namespace

namespace {

// A written file that cannot be closed keeps the length it had when it was
// opened (DOS never updated its entry): a write error; retry copies the
// file again, giving up leaves nothing of it.
TEST(CopyOneFile, AFailedCloseOfTheDestinationIsAWriteError) {
    const std::string bytes = Pattern(100000, 29);
    struct Case {
        const char* name;
        const char* stored;
        std::string contents;
        const char* keys;
        bool whole;
    };
    const Case kCases[] = {
        {"plain, retry", "BIG.DAT", bytes, "dump @DIR/dialog ENTER", true},
        {"packed, retry", "BIG.DA$", Sz(bytes), "dump @DIR/dialog ENTER", true},
        {"plain, give up", "BIG.DAT", bytes, "dump @DIR/dialog DOWN ENTER", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CopyMachine setup = FloppyToDisk("close_fails");
        WriteFile(setup.Dir("disk1/") + c.stored, c.contents);
        // Counting closes on C: leaves out the source, which is on A:, so the first one is the
        // close of the written file. The fault strikes once, and the retry can then close its new
        // copy.
        auto outcome = Copy(setup, "BIG.DAT", "BIG.DAT", kCopyNonVital, c.keys,
                            [] { machine::InjectFault(machine::Fault::kClose, 'C', 1); });
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        if (!Exists(setup.root + "/dialog")) {
            ADD_FAILURE() << "no dialog";
            continue;
        }
        EXPECT_EQ(DumpedTitle(setup, "dialog"), "WRITEERR C: C:\\DEST\\BIG.DAT");
        if (c.whole) {
            EXPECT_TRUE(ReadFile(setup.Dir("c/DEST/BIG.DAT")) == bytes);
        } else {
            // The data had been written in full before the close failed, yet giving up still has
            // to remove the file.
            EXPECT_FALSE(Exists(setup.Dir("c/DEST/BIG.DAT")));
        }
    }
}

}  // namespace

namespace {

// Memory enough for a small copy buffer but not for the decoder's window:
// the out-of-memory exit comes with the destination made, which is given
// up first.
TEST(CopyOneFile, OutOfMemoryMidFileGivesTheFileUpFirst) {
    CopyMachine setup = FloppyToDisk("no_memory_mid_file");
    setup.config.memoryBudget = 64000;
    WriteFile(setup.Dir("disk1/BIG.DA$"), Sz(Pattern(100000, 11)));
    // The earlier copy is there to show that a replaced file is not brought back: once the new one
    // has been started, giving it up leaves nothing under the name.
    WriteFile(setup.Dir("c/DEST/BIG.DAT"), "an earlier copy");
    auto outcome = Copy(setup, "BIG.DAT", "BIG.DAT", 0, "", [] {
        // All but 3,000 bytes are taken before the copy starts.
        uint32_t room = static_cast<uint32_t>(64000 - machine::MemoryInUse());
        // The subtraction below is unsigned. With 2000 bytes of room it would wrap round to more
        // than four billion instead of going negative.
        ASSERT_GT(room, 3000u);
        ASSERT_NE(dos::FarAlloc(room - 3000), nullptr);
    });
    EXPECT_EQ(outcome.exitCode, 10) << copy_test::Dump(outcome);
    EXPECT_EQ(outcome.rows[22], "Not enough memory (Setup needs at least 128K).");
    EXPECT_FALSE(Exists(setup.Dir("c/DEST/BIG.DAT")));
}

}  // namespace
