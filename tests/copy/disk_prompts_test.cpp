// The disk names, ResolveRelativePath, the drive probe and the source and
// destination disk prompts, run headless on machines with floppy, hard and
// network drives.
#include "copy/disk_prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "copy/dest_format.h"
#include "copy/drives.h"
#include "copy/path_utils.h"
#include "driver/setup_paths.h"
#include "inf/symbols.h"
#include "machine/machine.h"
#include "prompt_fixture.h"

namespace {

using prompt_run::Dir;
using prompt_run::Floppy;
using prompt_run::HardDisk;
using prompt_run::Put;

// What a body saw, kept outside the run (which ends the process).
struct Seen {
    // Stays -1 when the prompt does not return because the user quit, which is how the tests tell
    // a quit from the results 0 and 1.
    int result = -1;
    std::string sourcePath;
    std::string destPath;
    std::string diskName;
    std::string drive;
    bool ready = false;
};
// Shared by the bodies and the checks. SetUp clears it once per test, so a test that runs the
// program more than once must clear it itself before the next run, or it would check old results.
Seen seen;

// Turns an unset variable into visible text, since building a std::string from a null pointer is
// not allowed.
std::string Value(int variable) {
    const char* value = VariableValueAt(variable);
    return value != nullptr ? value : "(none)";
}

// A source prompt for disk as the copy engine asks it.
std::function<void()> SourcePrompt(int16_t disk, bool pathEntry, const char* file, bool nonVital) {
    // The disk number and DISKNAME are set first because the screens show the name. The results
    // are copied only after PromptSourceDisk returns, so a quit leaves seen untouched. The lambda
    // copies the file pointer, not the text; the callers pass string literals, which outlive the
    // run.
    return [=] {
        SetCurrentSourceDisk(disk);
        SetVariableAt(kVarDiskname, SourceDiskName(disk));
        seen.result = PromptSourceDisk(pathEntry, file, nonVital);
        seen.sourcePath = SourcePath;
        seen.drive = Value(kVarDrive);
        seen.diskName = Value(kVarDiskname);
    };
}

// A row is the disk number, a file on that disk and the name shown to the user. Disk 0 is the
// system disk that formatting asks for when it has to fetch FORMAT.
const std::string kDisks =
    "0:COMMAND.COM,\"the system disk\"\n1:SETUP.EXE,\"Disk 1\"\n2:FILE.TXT,\"Disk 2\"\n";

// The directory of start becomes the initial SourcePath: C:\DIST\SETUP.EXE gives C:\DIST\. With
// one floppy drive B: is only a phantom letter, so tests that use a real B: pass 2.
machine::Config Config(std::vector<machine::DriveSpec> drives, const std::string& start,
                       int floppies = 1) {
    machine::Config config;
    config.drives = std::move(drives);
    config.startPath = start;
    config.floppies = floppies;
    return config;
}

// netsetup holds the rows that say where a disk's files lie when the source is not a floppy, and
// sdisks the disk names. Both go into the script's lists.
std::string Script(const std::string& netsetup = "", const std::string& sdisks = kDisks) {
    return script_run::ScriptText(prompt_run::PromptScript(prompt_run::Lists(sdisks, netsetup)),
                                  "; disk prompts");
}

class Prompts : public ::testing::Test {
  protected:
    // Clears the results of the previous test and gives this one its own scratch directory, named
    // after the test.
    void SetUp() override {
        seen = Seen();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch = prompt_run::Scratch(info->name());
    }
    std::string scratch;
};

// ---- ResolveRelativePath ----

TEST(ResolveRelativePath, Examples) {
    // Each expected path ends in a single backslash, whether or not the inputs do. From C:\A\B\,
    // "..\C" drops B and adds C, giving C:\A\C\. A bare ".." or an empty text gives the root C:\,
    // while "." leaves the base as it was.
    struct Case {
        const char* base;
        const char* rel;
        const char* expected;
    } cases[] = {
        {"C:\\A\\B\\", "..\\C", "C:\\A\\C\\"},
        {"C:\\A\\B\\", "..", "C:\\"},
        {"C:\\A\\B\\", "..\\", "C:\\"},
        {"C:\\A\\B\\", "\\X", "C:\\X\\"},
        {"C:\\A\\B\\", ".\\Y", "C:\\A\\B\\Y\\"},
        {"C:\\A\\B\\", ".", "C:\\A\\B\\"},
        {"C:\\A\\B\\", ".\\", "C:\\A\\B\\"},
        {"C:\\A\\B\\", "", "C:\\"},
        {"C:\\A\\B\\", "..\\..\\D", "C:\\D\\"},
        {"C:\\A\\B", "..\\C\\", "C:\\A\\C\\"},
        {"C:\\A\\B\\", "..\\.\\E", "C:\\A\\E\\"},
        {"C:\\", "\\", "C:\\"},
        {"D:\\DIST\\DISK1\\", "..\\DISK2", "D:\\DIST\\DISK2\\"},
    };
    for (const auto& c : cases) {
        // The base is edited in place, so it needs a buffer of the full path size rather than one
        // sized to its text.
        char base[kPathBufferSize];
        std::strcpy(base, c.base);
        ResolveRelativePath(base, c.rel);
        EXPECT_STREQ(base, c.expected) << c.base << " + " << c.rel;
    }
}

// The texts are std::string because one case builds its path at run time. message is only the
// beginning of the expected line.
struct FatalCase {
    const char* name;
    std::string base;
    std::string rel;
    int exitCode;
    std::string message;
};

void RunResolve(const FatalCase& c, const std::string& scratch) {
    // Static, so that the body can read the case without capturing anything.
    static FatalCase current;
    current = c;
    machine::Config config = Config({HardDisk('C', Dir(scratch, "c"))}, "C:\\SETUP.EXE");
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(), "", [] {
        char base[kPathBufferSize];
        std::strcpy(base, current.base.c_str());
        ResolveRelativePath(base, current.rel.c_str());
    });
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
    // A find result of 0 means that the row starts with the message. What follows it is not
    // compared, which lets a long path be cut off at the screen's edge.
    EXPECT_EQ(outcome.rows[22].find(c.message), 0u) << c.name << ": " << outcome.rows[22];
}

TEST_F(Prompts, ResolveRelativePathFatalForms) {
    const std::string longName(130, 'L');
    // A relative path has to begin with a backslash or with "." or ".." as a whole component, so
    // "Z" and ".Z" are refused. The message quotes the path with its closing backslash already
    // added. In the last case the base has 24 characters, and the 130-letter name and the closing
    // backslash bring the result to 155.
    const FatalCase cases[] = {
        {"parent_of_root", "C:\\", "..\\X", 3, "Bad relative path '..\\X\\'."},
        {"plain_name", "C:\\A\\", "Z", 3, "Bad relative path 'Z\\'."},
        {"dot_name", "C:\\A\\", ".Z", 3, "Bad relative path '.Z\\'."},
        {"no_backslash", "C:", "..", 3, "rgchSourcePath does not contain a drive letter"},
        {"no_drive", "\\A\\", ".", 3, "rgchSourcePath does not contain a drive letter"},
        // A result too long for the buffer is refused, never cut.
        {"too_long", "C:\\" + std::string(20, 'D') + "\\", ".\\" + longName, 3,
         "Bad relative path '.\\" + longName.substr(0, 10)},
    };
    for (const auto& c : cases) RunResolve(c, scratch);
}

// ---- disk names ----

TEST_F(Prompts, DiskNames) {
    // Disk 3 has a row but no name, which is a different case from a disk without any row.
    const std::string sdisks = kDisks + "3:NONAME.TXT\n";
    machine::Config config = Config({HardDisk('C', Dir(scratch, "c"))}, "C:\\SETUP.EXE");
    static std::string names;
    names.clear();
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script("", sdisks), "", [] {
        names = std::string(SourceDiskName(0)) + "|" + SourceDiskName(2) + "|" + SourceDiskName(3) +
                "|" + DestDiskName(1);
    });
    EXPECT_EQ(outcome.exitCode, 0);
    // A row without a quoted name gives an empty name.
    EXPECT_EQ(names, "the system disk|Disk 2||the destination disk");
}

TEST_F(Prompts, MissingDiskNameIsFatal) {
    machine::Config config = Config({HardDisk('C', Dir(scratch, "c"))}, "C:\\SETUP.EXE");
    // Disk 7 has no row in the source list. That is fatal, whereas a row without a name only
    // yields an empty text.
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), "", [] { SourceDiskName(7); });
    EXPECT_EQ(outcome.exitCode, 30);
    EXPECT_EQ(outcome.rows[22].find("Name for disk 7 missing from SETUP.INF"), 0u)
        << outcome.rows[22];
    // The destination list is separate: disk 2 exists among the sources, yet its name as a
    // destination is missing.
    outcome = prompt_run::Run(config, scratch, Script(), "", [] { DestDiskName(2); });
    EXPECT_EQ(outcome.exitCode, 30);
    EXPECT_EQ(outcome.rows[22].find("Name for disk 2 missing from SETUP.INF"), 0u);
}

// ---- the drive probe ----

TEST_F(Prompts, DiskReady) {
    std::string disk = Dir(scratch, "a1");
    machine::Config config =
        Config({Floppy('A', {disk}), HardDisk('C', Dir(scratch, "c"))}, "C:\\SETUP.EXE");
    static std::string answers;
    answers.clear();
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(), "", [] {
        // Adds one character for each probe, so the whole sequence can be compared as a single
        // text.
        auto probe = [](char letter) { answers += DiskReady(letter) ? '1' : '0'; };
        probe('A');  // an empty, formatted disk is ready
        probe('C');
        machine::SetDoorOpen('A', true);
        probe('A');
        machine::SetDoorOpen('A', false);
        probe('A');
        // Number 0 takes the disk out; real disks count from 1.
        machine::InsertDisk('A', 0);  // no disk
        probe('A');
        // Asked while A: is empty: being removable belongs to the drive and does not depend on a
        // disk being in it.
        answers += DriveIsRemovable('A') ? 'r' : 'f';
        answers += DriveIsRemovable('B') ? 'r' : 'f';  // the phantom letter
        answers += DriveIsRemovable('C') ? 'r' : 'f';
    });
    EXPECT_EQ(outcome.exitCode, 0);
    // Read from the left: A: with its disk 1, C: 1, A: with the door open 0, closed again 1,
    // without a disk 0; then A: is removable, while the phantom B: and the hard disk C: are not.
    EXPECT_EQ(answers, "11010rff");
}

// ---- source prompts ----

TEST_F(Prompts, RightFloppyWithPackedFileShowsNothing) {
    std::string d1 = Dir(scratch, "d1"), d2 = Dir(scratch, "d2");
    // The disk holds only the packed form of the name, in which the last character of the
    // extension is a dollar sign. The prompt is asked for FILE.TXT and has to look for FILE.TX$ by
    // itself.
    Put(d2, "FILE.TX$");
    machine::Config config = Config({Floppy('A', {d1, d2}, 2)}, "A:\\SETUP.EXE");
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), "", SourcePrompt(2, false, "FILE.TXT", false));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(outcome.beeps, 0);
    // No beep and an empty screen together show that the disk was accepted without a prompt. The
    // empty key script could not have answered one.
    EXPECT_EQ(prompt_run::Rows(outcome), "");
    EXPECT_EQ(seen.sourcePath, "A:\\");
}

TEST_F(Prompts, WildcardNamesAreFoundOnTheRightDisk) {
    std::string d1 = Dir(scratch, "d1");
    Put(d1, "PRICE.TX$");
    Put(d1, "SUB/A.DAT");
    machine::Config config = Config({Floppy('A', {d1})}, "A:\\SETUP.EXE");
    // One pattern already has the packed form, one looks in a subdirectory, and one leaves the
    // extension open. They must be found as patterns, without a prompt.
    for (const char* pattern : {"*.TX$", "SUB\\*.*", "PRICE.*"}) {
        seen = Seen();
        prompt_run::Outcome outcome =
            prompt_run::Run(config, scratch, Script(), "", SourcePrompt(1, false, pattern, false));
        EXPECT_EQ(outcome.exitCode, 0) << pattern;
        EXPECT_EQ(seen.result, 1) << pattern;
        EXPECT_EQ(outcome.beeps, 0) << pattern;
    }
}

TEST_F(Prompts, ChecksLeaveTheSharedSearchAlone) {
    // The file list walks a wildcard row with FileFindFirst / FileFindNext
    // while the prompt and the drive probe search for themselves.
    std::string d1 = Dir(scratch, "d1");
    for (const char* name : {"A.TX$", "B.TX$", "C.TX$"}) Put(d1, name);
    machine::Config config = Config({Floppy('A', {d1})}, "A:\\SETUP.EXE");
    static std::string found;
    found.clear();
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(), "", [] {
        FileFindRecord record{};
        // The walk depends on FileFindNext continuing the search begun here. If DiskReady or
        // PromptSourceDisk began a search in the same state, the next step would continue theirs,
        // and names would be lost or repeated.
        for (int r = FileFindFirst("A:\\*.TX$", 0, &record); r == 0; r = FileFindNext(&record)) {
            found += record.name;
            found += DiskReady('A') ? "+" : "-";
            found += PromptSourceDisk(false, "*.TX$", false) == 1 ? " " : "?";
        }
    });
    EXPECT_EQ(outcome.exitCode, 0);
    // After each name, "+" means that the drive was ready and the space that the prompt returned
    // 1. Three names in order show that the walk was not disturbed.
    EXPECT_EQ(found, "A.TX$+ B.TX$+ C.TX$+ ");
}

TEST_F(Prompts, HardDiskSourceFollowsTheNetsetupEntry) {
    // SourcePath starts as C:\DIST\DISK1\. The relative entry ..\DISK2 drops DISK1 and adds DISK2,
    // giving C:\DIST\DISK2\; the absolute entries replace the path altogether.
    struct Case {
        const char* name;
        const char* entry;
        const char* expected;
    } cases[] = {
        {"relative", "..\\DISK2", "C:\\DIST\\DISK2\\"},
        {"absolute_with_backslash", "C:\\DIST\\DISK2\\", "C:\\DIST\\DISK2\\"},
        // Mended: the trailing backslash is added, so names are not glued on.
        {"absolute_without_backslash", "C:\\DIST\\DISK2", "C:\\DIST\\DISK2\\"},
        {"other_drive", "D:\\D2", "D:\\D2\\"},
    };
    std::string c = Dir(scratch, "c"), d = Dir(scratch, "d");
    Put(c, "DIST/DISK1/SETUP.EXE");
    Put(c, "DIST/DISK2/FILE.TXT");
    // Packed here but plain in DISK2 above: at the place named by the table either form of the
    // name is accepted.
    Put(d, "D2/FILE.TX$");
    for (const auto& k : cases) {
        seen = Seen();
        machine::Config config =
            Config({HardDisk('C', c), HardDisk('D', d)}, "C:\\DIST\\DISK1\\SETUP.EXE");
        // The row is numbered 2 because the prompt below asks for disk 2.
        std::string netsetup = std::string("2:X,\"") + k.entry + "\"\n";
        prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(netsetup), "",
                                                      SourcePrompt(2, false, "FILE.TXT", false));
        EXPECT_EQ(outcome.exitCode, 0) << k.name;
        EXPECT_EQ(seen.result, 1) << k.name;
        EXPECT_EQ(outcome.beeps, 0) << k.name;
        EXPECT_EQ(prompt_run::Rows(outcome), "") << k.name;
        EXPECT_EQ(seen.sourcePath, k.expected) << k.name;
    }
}

TEST_F(Prompts, NetsetupEntryTooLongForTheCandidate) {
    std::string c = Dir(scratch, "c");
    Put(c, "DIST/DISK1/SETUP.EXE");
    machine::Config config = Config({HardDisk('C', c)}, "C:\\DIST\\DISK1\\SETUP.EXE");
    const std::string longPart(140, 'L');
    // A relative entry that does not fit ends the program.
    std::string netsetup = "2:X,\"..\\" + longPart + "\"\n";
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(netsetup), "",
                                                  SourcePrompt(2, false, "FILE.TXT", false));
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(outcome.rows[22].find("Bad relative path '..\\LLLL"), 0u) << outcome.rows[22];
    // An absolute one is not tried: the prompt asks in SourcePath.
    netsetup = "2:X,\"C:\\" + longPart + "\"\n";
    outcome = prompt_run::Run(config, scratch, Script(netsetup), "dump " + scratch + "/nopath.txt",
                              SourcePrompt(2, false, "FILE.TXT", false));
    // The script ends after the dump, so this exit code shows that the prompt was still waiting
    // for a key. An accepted path would have ended the run with 0.
    EXPECT_EQ(outcome.exitCode, machine::kExitKeysExhausted);
    auto rows = script_run::DumpedRows(scratch, "nopath.txt");
    EXPECT_EQ(rows[0].rfind("INSDISKNOPATH Disk 2 in C: for FILE.TXT", 0), 0u) << rows[0];
}

TEST_F(Prompts, WrongFloppyForANonVitalFile) {
    std::string d1 = Dir(scratch, "d1"), d2 = Dir(scratch, "d2");
    Put(d2, "FILE.TXT");
    // Disk 1 is in the drive and lacks the file, so the quiet check fails and the prompt appears.
    machine::Config config = Config({Floppy('A', {d1, d2}, 1)}, "A:\\SETUP.EXE");
    // Enter on INSDISKNOPATH, then WRONGDISK offers RETRYORIGNORE: Ignore.
    std::string keys = "ENTER dump " + scratch + "/wrong.txt DOWN ENTER";
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), keys, SourcePrompt(2, false, "FILE.TXT", true));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 0);
    // Only the first screen beeps; WRONGDISK follows without a second one.
    EXPECT_EQ(outcome.beeps, 1);
    std::string wrong;
    // The rows are joined because the menu's position on the screen is of no interest here, only
    // that it offers Ignore.
    for (const auto& row : script_run::DumpedRows(scratch, "wrong.txt")) wrong += row + "\n";
    EXPECT_NE(wrong.find("WRONGDISK Disk 2 FILE.TXT"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("Ignore"), std::string::npos) << wrong;

    // The same, with the right disk put in before Retry: found.
    seen = Seen();
    keys = "ENTER insert A: 2 ENTER";
    outcome =
        prompt_run::Run(config, scratch, Script(), keys, SourcePrompt(2, false, "FILE.TXT", true));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(seen.drive, "A:");
    EXPECT_EQ(seen.diskName, "Disk 2");
}

TEST_F(Prompts, VitalFileOnWrongDiskOffersTheScreensOwnMenu) {
    std::string d1 = Dir(scratch, "d1"), d2 = Dir(scratch, "d2");
    Put(d2, "FILE.TXT");
    machine::Config config = Config({Floppy('A', {d1, d2}, 1)}, "A:\\SETUP.EXE");
    // WRONGDISK's own menu: Retry, Exit (value 1 quits to the closing screen).
    std::string keys = "ENTER DOWN ENTER dump " + scratch + "/closing.txt ENTER";
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), keys, SourcePrompt(2, false, "FILE.TXT", false));
    EXPECT_EQ(outcome.exitCode, 2);
    // The prompt did not return to the body, because choosing Exit ended the program inside it.
    EXPECT_EQ(seen.result, -1);
    EXPECT_EQ(script_run::DumpedRows(scratch, "closing.txt")[0], "INCSETUP");
}

TEST_F(Prompts, DriveNotReadyShowsBadSourceDisk) {
    std::string d1 = Dir(scratch, "d1"), d2 = Dir(scratch, "d2");
    Put(d2, "FILE.TXT");
    // In each case the drive cannot be read when ENTER answers the first prompt: the right disk
    // behind an open door, no disk from the start, or the disk taken out while the prompt waits.
    // That must lead to BADSDISK and not to WRONGDISK, which is for a readable disk without the
    // file.
    struct Case {
        const char* name;
        int inserted;
        const char* before;  // key-script events while INSDISKNOPATH waits
        const char* after;   // while BADSDISK waits
    } cases[] = {
        {"door_open", 1, "insert A: 2 open A:", "close A:"},
        {"no_disk", 0, "", "insert A: 2"},
        {"ejected", 1, "eject A:", "insert A: 2"},
    };
    for (const auto& k : cases) {
        seen = Seen();
        // The configuration states which disk is in at the start, so both runs of a case begin
        // alike, whatever the keys of the run before did to the drive.
        machine::Config config = Config({Floppy('A', {d1, d2}, k.inserted)}, "A:\\SETUP.EXE");
        auto prompt = SourcePrompt(2, false, "FILE.TXT", false);
        // BADSDISK; once the drive holds the disk with its door closed, Retry
        // finds the file.
        std::string keys =
            std::string(k.before) + " ENTER dump " + scratch + "/bad.txt " + k.after + " ENTER";
        prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(), keys, prompt);
        EXPECT_EQ(outcome.exitCode, 0) << k.name;
        EXPECT_EQ(seen.result, 1) << k.name;
        EXPECT_EQ(script_run::DumpedRows(scratch, "bad.txt")[0], "BADSDISK A:") << k.name;

        // Value 1 (Exit) quits through the closing screen.
        seen = Seen();
        keys = std::string(k.before) + " ENTER DOWN ENTER ENTER";
        outcome = prompt_run::Run(config, scratch, Script(), keys, prompt);
        EXPECT_EQ(outcome.exitCode, 2) << k.name;
        EXPECT_EQ(seen.result, -1) << k.name;
    }
}

TEST_F(Prompts, HardDiskSourceWithPathEntry) {
    std::string c = Dir(scratch, "c");
    Put(c, "DIST/SETUP.EXE");
    Put(c, "OTHER/README");
    Put(c, "FILES/FILE.TX$");
    machine::Config config = Config({HardDisk('C', c)}, "C:\\DIST\\SETUP.EXE");
    // The field shows SourcePath; the typed C:\OTHER lacks the file, so
    // INSDISKPATH2 shows the last entry, which is changed to C:\FILES.
    auto erase = [](int count) {
        std::string keys;
        for (int i = 0; i < count; i++) keys += "BKSP ";
        return keys;
    };
    std::string keys = "dump " + scratch + "/path.txt " + erase(5) + "\"OTHER\" ENTER dump " +
                       scratch + "/path2.txt " + erase(6) + "\"FILES\" ENTER";
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), keys, SourcePrompt(1, true, "FILE.TXT", false));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(seen.sourcePath, "C:\\FILES\\");
    EXPECT_EQ(outcome.beeps, 1);
    auto path = script_run::DumpedRows(scratch, "path.txt");
    EXPECT_EQ(path[0], "INSDISKPATH FILE.TXT in C:\\DIST\\");
    // The input field starts at column 10 of row 12, so cutting off ten characters leaves just its
    // text.
    EXPECT_EQ(path[12].substr(10), "C:\\DIST\\");
    auto path2 = script_run::DumpedRows(scratch, "path2.txt");
    EXPECT_EQ(path2[0], "INSDISKPATH2 FILE.TXT not in C:\\OTHER\\");
    EXPECT_EQ(path2[12].substr(10), "C:\\OTHER\\");
}

// The quiet check looks for the packed name alone; a plain file in
// SourcePath is found only where the disk-path table sends the candidate.
TEST_F(Prompts, QuietCheckTakesThePackedNameOnlyThenTheCandidate) {
    struct Case {
        const char* name;
        const char* inDisk1;  // what DISK1 (SourcePath) holds
        const char* expected;
    } cases[] = {
        {"packed_in_source_path", "FILE.TX$", "C:\\DIST\\DISK1\\"},
        {"plain_in_source_path", "FILE.TXT", "C:\\DIST\\DISK2\\"},
    };
    for (const auto& k : cases) {
        seen = Seen();
        // Each case has its own C: directory. In a shared one the FILE.TX$ of the first case would
        // still lie in DISK1 and satisfy the check in the second.
        std::string c = Dir(scratch, std::string("c_") + k.name);
        Put(c, "DIST/DISK1/SETUP.EXE");
        Put(c, std::string("DIST/DISK1/") + k.inDisk1);
        Put(c, "DIST/DISK2/FILE.TXT");
        machine::Config config = Config({HardDisk('C', c)}, "C:\\DIST\\DISK1\\SETUP.EXE");
        prompt_run::Outcome outcome =
            prompt_run::Run(config, scratch, Script("2:X,\"..\\DISK2\"\n"), "",
                            SourcePrompt(2, false, "FILE.TXT", false));
        EXPECT_EQ(outcome.exitCode, 0) << k.name;
        EXPECT_EQ(seen.result, 1) << k.name;
        EXPECT_EQ(outcome.beeps, 0) << k.name;
        // In the second case FILE.TXT does lie in DISK1, yet the result is DISK2, because
        // SourcePath is searched for FILE.TX$ only.
        EXPECT_EQ(seen.sourcePath, k.expected) << k.name;
    }
}

// A candidate from the disk-path table that lacks the file: DRIVE names the
// candidate's drive, SPATH the old SourcePath; the path field proposes the
// candidate, and without path entry SourcePath becomes the candidate.
TEST_F(Prompts, PromptNamesTheCandidatesDriveAndTheOldSourcePath) {
    std::string c = Dir(scratch, "c"), d = Dir(scratch, "d");
    Put(c, "DIST/DISK1/SETUP.EXE");
    // Makes the directory and leaves it empty: the candidate exists but has neither form of the
    // file, so the quiet check cannot succeed.
    Dir(d, "D2");
    machine::Config config =
        Config({HardDisk('C', c), HardDisk('D', d)}, "C:\\DIST\\DISK1\\SETUP.EXE");
    const std::string netsetup = "2:X,\"D:\\D2\"\n";

    // Without path entry: INSDISKNOPATH, Enter; WRONGDISK (vital): Exit.
    std::string keys =
        "dump " + scratch + "/nopath.txt ENTER dump " + scratch + "/wrong.txt DOWN ENTER ENTER";
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(netsetup), keys,
                                                  SourcePrompt(2, false, "FILE.TXT", false));
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(script_run::DumpedRows(scratch, "nopath.txt")[0],
              "INSDISKNOPATH Disk 2 in D: for FILE.TXT");
    EXPECT_EQ(script_run::DumpedRows(scratch, "wrong.txt")[0], "WRONGDISK Disk 2 FILE.TXT");
    // Read straight from the program's global. The quit kept the body from copying it into seen,
    // but the value stays readable after the run.
    EXPECT_EQ(std::string(SourcePath), "D:\\D2\\");

    // With path entry: INSDISKPATH shows the old SourcePath, the field the
    // candidate.
    seen = Seen();
    // ENTER accepts the proposed D:\D2\, which lacks NEW.TXT too, so the prompt asks once more and
    // the keys run out there.
    keys = "dump " + scratch + "/path.txt ENTER";
    outcome = prompt_run::Run(config, scratch, Script(netsetup), keys,
                              SourcePrompt(2, true, "NEW.TXT", false));
    auto path = script_run::DumpedRows(scratch, "path.txt");
    EXPECT_EQ(path[0], "INSDISKPATH NEW.TXT in C:\\DIST\\DISK1\\");
    EXPECT_EQ(path[12].substr(10), "D:\\D2\\");
    EXPECT_EQ(outcome.exitCode, machine::kExitKeysExhausted);  // INSDISKPATH2 waits
}

// The non-vital choice opens on RETRYORIGNORE's default item; a position past
// the second quits.
TEST_F(Prompts, NonVitalChoiceOpensOnTheDefaultItem) {
    std::string d1 = Dir(scratch, "d1"), d2 = Dir(scratch, "d2");
    Put(d2, "FILE.TXT");
    machine::Config config = Config({Floppy('A', {d1, d2}, 1)}, "A:\\SETUP.EXE");
    script_run::Script script = prompt_run::PromptScript(prompt_run::Lists(kDisks));
    // The star marks the default item. Moving it to Ignore shows whether the prompt respects it:
    // if the choice always opened on the first item, the second ENTER would mean Retry.
    script.menus["retryorignore"] = "]\n\"Retry\"\n\"Ignore\" *\n\"Exit\"\n";
    const std::string text = script_run::ScriptText(script, "; default ignore");
    // Enter on INSDISKNOPATH; Enter on WRONGDISK takes the default: Ignore.
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, text, "ENTER ENTER",
                                                  SourcePrompt(2, false, "FILE.TXT", true));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 0);
    // The third item quits through the closing screen.
    seen = Seen();
    // This run uses the ordinary script, whose default is Retry, so two steps down reach the third
    // item. The last ENTER answers the closing screen.
    outcome = prompt_run::Run(config, scratch, Script(), "ENTER DOWN DOWN ENTER ENTER",
                              SourcePrompt(2, false, "FILE.TXT", true));
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(seen.result, -1);
}

// A typed path that would not fit SourcePath (144 characters ending in a
// backslash) is refused in the field, with a beep, instead of being dropped
// while the old SourcePath is searched.
TEST_F(Prompts, TypedPathTooLongForSourcePathIsRefused) {
    std::string c = Dir(scratch, "c");
    Put(c, "DIST/SETUP.EXE");
    machine::Config config = Config({HardDisk('C', c)}, "C:\\DIST\\SETUP.EXE");
    // The loop puts a backslash at offsets 11, 20, 29 and so on, which keeps the components to the
    // eight letters of a DOS name. It stops at 143 characters, and the closing backslash makes
    // 144, so only the total length can be the reason for a refusal.
    std::string typed = "C:\\";
    while (typed.size() < 143) typed += typed.size() % 9 == 2 ? '\\' : 'A';
    typed += '\\';
    ASSERT_EQ(typed.size(), 144u);
    std::string keys;
    for (int i = 0; i < 8; i++) keys += "BKSP ";  // "C:\DIST\"
    keys += "\"";
    // A backslash inside a quoted key text has to be doubled to be typed once.
    for (char ch : typed) keys += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    keys += "\" ENTER dump " + scratch + "/after.txt";
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), keys, SourcePrompt(1, true, "FILE.TXT", false));
    EXPECT_EQ(outcome.exitCode, machine::kExitKeysExhausted);
    EXPECT_EQ(outcome.beeps, 2);  // the prompt's, then the refused Enter's
    EXPECT_EQ(script_run::DumpedRows(scratch, "after.txt")[0],
              "INSDISKPATH FILE.TXT in C:\\DIST\\");
    // The refused text must leave no trace: SourcePath still has its starting value.
    EXPECT_EQ(std::string(SourcePath), "C:\\DIST\\");
}

// ---- destination prompts ----

std::function<void()> DestPrompt(const char* dest) {
    // The destination and the disk name have to be in place before the prompt, which shows both.
    // PromptDestDisk returns nothing, so setting result to 1 afterwards only records that it came
    // back. The dest pointer is copied as it is and must stay valid until the run is over.
    return [=] {
        SetDestPath(dest);
        SetVariableAt(kVarDiskname, DestDiskName(1));
        PromptDestDisk();
        seen.result = 1;
        seen.sourcePath = SourcePath;
        seen.drive = Value(kVarDrive);
        seen.diskName = Value(kVarDiskname);
    };
}

TEST_F(Prompts, FixedDestinationAsksNothing) {
    std::string c = Dir(scratch, "c");
    machine::Config config = Config({HardDisk('C', c)}, "C:\\SETUP.EXE");
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), "", DestPrompt("C:\\LEARN\\"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(outcome.beeps, 0);
    // DRIVE is set for a fixed drive too, although no screen is shown.
    EXPECT_EQ(seen.drive, "C:");
}

TEST_F(Prompts, RemovableDestinationIsFormattedThroughFormatOnThePath) {
    std::string a1 = Dir(scratch, "a1"), c = Dir(scratch, "c");
    Put(c, "COMMAND.COM");
    Put(c, "DOS/FORMAT.COM");
    // A: knows one disk but starts with none inserted, so the first test of the drive after
    // INSNEWDISK fails.
    machine::Config config = Config({Floppy('A', {a1}, 0), HardDisk('C', c)}, "C:\\SETUP.EXE");
    // FORMAT is found through PATH and run by the COMMAND.COM that COMSPEC names, so no system
    // disk has to be asked for.
    config.environment = {{"PATH", "C:\\DOS"}, {"COMSPEC", "C:\\COMMAND.COM"}};
    // INSNEWDISK, Enter; BADDDISK (no disk): Format; the new blank disk answers.
    std::string keys = "dump " + scratch + "/new.txt ENTER dump " + scratch + "/bad.txt DOWN ENTER";
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), keys, DestPrompt("A:\\"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(script_run::DumpedRows(scratch, "new.txt")[0],
              "INSNEWDISK the destination disk in A: for A:\\");
    EXPECT_EQ(script_run::DumpedRows(scratch, "bad.txt")[0], "BADDDISK A:");
    // The count rises from 1 to 2 because formatting the empty drive brought in a new disk, which
    // is then the one inserted.
    EXPECT_EQ(machine::DiskCount('A'), 2);
    EXPECT_EQ(machine::InsertedDiskNumber('A'), 2);
}

TEST_F(Prompts, RetryOnBadDestinationTestsTheDriveAgain) {
    std::string a1 = Dir(scratch, "a1"), c = Dir(scratch, "c");
    machine::Config config = Config({Floppy('A', {a1}, 0), HardDisk('C', c)}, "C:\\SETUP.EXE");
    // The first ENTER answers INSNEWDISK, the second tries again with the drive still empty, and
    // the third does so after disk 1 went in.
    std::string keys = "ENTER ENTER insert A: 1 ENTER";  // Try again twice, the second with a disk
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script(), keys, DestPrompt("A:\\DATA\\"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 1);
    // Still one disk: trying again only tests the drive and formats nothing.
    EXPECT_EQ(machine::DiskCount('A'), 1);
}

TEST_F(Prompts, FormatFromTheSystemDiskInTheOtherDrive) {
    // Both directions are tried, since the drive for the system disk is derived from the
    // destination: B: when formatting A:, and A: when formatting B:.
    struct Case {
        const char* dest;
        char systemDrive;
    } cases[] = {{"A:\\", 'B'}, {"B:\\", 'A'}};
    for (const auto& k : cases) {
        seen = Seen();
        std::string a1 = Dir(scratch, std::string("a1") + k.dest[0]);
        std::string b1 = Dir(scratch, std::string("b1") + k.dest[0]);
        std::string c = Dir(scratch, "c");
        Put(k.systemDrive == 'B' ? b1 : a1, "COMMAND.COM");
        Put(k.systemDrive == 'B' ? b1 : a1, "FORMAT.COM");
        Put(c, "COMMAND.COM");
        bool destIsA = k.dest[0] == 'A';
        // The destination drive starts empty and the other one holds the system disk. Passing 2
        // floppies makes B: a real drive.
        machine::Config config = Config({Floppy('A', {a1}, destIsA ? 0 : 1),
                                         Floppy('B', {b1}, destIsA ? 1 : 0), HardDisk('C', c)},
                                        "C:\\SETUP.EXE", 2);
        // PATH is not set, so FORMAT cannot be found along it and has to come from the system
        // disk.
        config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}};
        // INSNEWDISK Enter, BADDDISK Format; the system disk is already in the
        // other drive: no prompt for it; then the new disk answers.
        std::string keys = "ENTER DOWN ENTER";
        prompt_run::Outcome outcome =
            prompt_run::Run(config, scratch, Script(), keys, DestPrompt(k.dest));
        EXPECT_EQ(outcome.exitCode, 0) << k.dest;
        EXPECT_EQ(seen.result, 1) << k.dest;
        char dest = k.dest[0];
        EXPECT_EQ(machine::DiskCount(dest), 2) << k.dest;
        EXPECT_EQ(machine::InsertedDiskNumber(dest), 2) << k.dest;
        // SourcePath, DRIVE and DISKNAME are as before the format.
        EXPECT_EQ(seen.sourcePath, "C:\\") << k.dest;
        EXPECT_EQ(seen.drive, std::string(1, dest) + ":") << k.dest;
        EXPECT_EQ(seen.diskName, "the destination disk") << k.dest;
    }
}

// The system disk is not in the other drive yet: the prompt asks for it
// there by name; afterwards SourcePath, DRIVE and DISKNAME are as before,
// SPATH and SFILE keep what the prompt set.
TEST_F(Prompts, FormatAsksForTheSystemDiskInTheOtherDrive) {
    std::string a1 = Dir(scratch, "a1"), b1 = Dir(scratch, "b1"), b2 = Dir(scratch, "b2");
    std::string c = Dir(scratch, "c");
    // B: starts with b1, which has neither program. The system disk is b2, inserted as disk 2 by
    // the keys.
    Put(b2, "COMMAND.COM");
    Put(b2, "FORMAT.COM");
    Put(c, "COMMAND.COM");
    machine::Config config = Config(
        {Floppy('A', {a1}, 0), Floppy('B', {b1, b2}, 1), HardDisk('C', c)}, "C:\\SETUP.EXE", 2);
    config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}};
    static std::string variables;
    variables.clear();
    // INSNEWDISK, BADDDISK: Format; INSDISKNOPATH for the system disk in B:,
    // which goes in before Enter.
    std::string keys = "ENTER DOWN ENTER dump " + scratch + "/system.txt insert B: 2 ENTER";
    // A body of its own instead of DestPrompt, because SPATH and SFILE are recorded as well.
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(), keys, [] {
        SetDestPath("A:\\");
        SetVariableAt(kVarDiskname, DestDiskName(1));
        PromptDestDisk();
        variables = std::string(SourcePath) + "|" + Value(kVarDrive) + "|" + Value(kVarDiskname) +
                    "|" + Value(kVarSpath) + "|" + Value(kVarSfile);
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(script_run::DumpedRows(scratch, "system.txt")[0],
              "INSDISKNOPATH the system disk in B: for COMMAND.COM");
    EXPECT_EQ(machine::DiskCount('A'), 2);
    EXPECT_EQ(machine::InsertedDiskNumber('A'), 2);
    // The first three values are the caller's, put back after the format. The last two are left
    // over from the request for the system disk: its drive B: and the file COMMAND.COM.
    EXPECT_EQ(variables, "C:\\|A:|the destination disk|B:|COMMAND.COM");
}

// One floppy device: the system disk is asked for under its second letter,
// and the netsetup entry of the current disk (a relative path, for the
// distribution's disks) is not applied to that bare letter.
TEST_F(Prompts, FormatWithOneFloppyAsksForTheSystemDiskUnderItsOtherLetter) {
    std::string a1 = Dir(scratch, "a1"), a2 = Dir(scratch, "a2"), c = Dir(scratch, "c");
    Put(a2, "COMMAND.COM");
    Put(a2, "FORMAT.COM");
    Put(c, "COMMAND.COM");
    machine::Config config =
        Config({Floppy('A', {a1, a2}, 0), HardDisk('C', c)}, "C:\\SETUP.EXE", 1);
    config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}};
    // INSNEWDISK, BADDDISK: Format; INSDISKNOPATH for the system disk in B:,
    // which goes into the one device before Enter; FORMAT then adds a disk.
    std::string keys = "ENTER DOWN ENTER dump " + scratch + "/system.txt insert A: 2 ENTER";
    prompt_run::Outcome outcome =
        prompt_run::Run(config, scratch, Script("1:X,\"..\\DISK1\"\n"), keys, [] {
            SetCurrentSourceDisk(1);
            DestPrompt("A:\\")();
        });
    EXPECT_EQ(outcome.exitCode, 0) << prompt_run::Rows(outcome);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(script_run::DumpedRows(scratch, "system.txt")[0],
              "INSDISKNOPATH the system disk in B: for COMMAND.COM");
    EXPECT_EQ(machine::DiskCount('A'), 3);
    EXPECT_EQ(seen.sourcePath, "C:\\");
}

// COMSPEC unset, or naming no program: COMMAND.COM along the PATH runs FORMAT.
TEST_F(Prompts, FormatFallsBackToCommandComAlongThePath) {
    struct Case {
        const char* name;
        const char* comspec;  // null: unset
    } cases[] = {{"unset", nullptr}, {"missing", "C:\\GONE\\COMMAND.COM"}};
    for (const auto& k : cases) {
        seen = Seen();
        std::string a1 = Dir(scratch, std::string("a1_") + k.name), c = Dir(scratch, "c");
        Put(c, "DOS/FORMAT.COM");
        Put(c, "BIN/COMMAND.COM");
        machine::Config config = Config({Floppy('A', {a1}, 0), HardDisk('C', c)}, "C:\\SETUP.EXE");
        config.environment = {{"PATH", "C:\\DOS;C:\\BIN"}};
        if (k.comspec != nullptr)
            config.environment.emplace_back("COMSPEC", k.comspec);
        prompt_run::Outcome outcome =
            prompt_run::Run(config, scratch, Script(), "ENTER DOWN ENTER", DestPrompt("A:\\"));
        EXPECT_EQ(outcome.exitCode, 0) << k.name;
        EXPECT_EQ(seen.result, 1) << k.name;
        EXPECT_EQ(machine::DiskCount('A'), 2) << k.name;
        // INSNEWDISK beeps once before it is shown; BADDDISK does not.
        EXPECT_EQ(outcome.beeps, 1) << k.name;
    }
}

TEST_F(Prompts, FormatCommandLineLongerThan79IsNotRun) {
    // "." components keep FORMAT's directory a valid DOS path while the
    // command line grows: "C:\DOSX\.\.[...]\FORMAT A:".
    struct Case {
        // DOSX with 31 dots gives 7 + 62 = 69 characters, and a backslash and "FORMAT A:" add 10,
        // making 79. DOS with 32 dots gives 6 + 64 = 70 and so 80. The two cases lie on either
        // side of the limit.
        const char* directory;
        int dots;
        size_t length;  // of the command line
        bool runs;
    } cases[] = {{"DOSX", 31, 79, true}, {"DOS", 32, 80, false}};
    for (const auto& k : cases) {
        seen = Seen();
        std::string a1 = Dir(scratch, "a1"), c = Dir(scratch, "c");
        std::string pathEntry = std::string("C:\\") + k.directory;
        for (int i = 0; i < k.dots; i++) pathEntry += "\\.";
        // Checks the arithmetic of the table, so that a changed directory name cannot silently
        // move a case away from the limit.
        ASSERT_EQ(pathEntry.size() + 1 + std::strlen("FORMAT A:"), k.length);
        Put(c + "/" + k.directory, "FORMAT.COM");
        Put(c, "COMMAND.COM");
        machine::Config config = Config({Floppy('A', {a1}, 0), HardDisk('C', c)}, "C:\\SETUP.EXE");
        config.environment = {{"PATH", pathEntry}, {"COMSPEC", "C:\\COMMAND.COM"}};
        // Format; a line that is not run leaves the drive empty and BADDDISK
        // comes back, where a disk put in by hand answers on Try again.
        std::string keys = "ENTER DOWN ENTER dump " + scratch + "/again.txt insert A: 1 ENTER";
        prompt_run::Outcome outcome =
            prompt_run::Run(config, scratch, Script(), keys, DestPrompt("A:\\"));
        EXPECT_EQ(seen.result, 1) << k.length;
        if (k.runs) {
            EXPECT_EQ(outcome.exitCode, 0) << k.length;
            EXPECT_EQ(machine::DiskCount('A'), 2) << k.length;
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << k.length;
            // The only disk is the one inserted by hand, so no format took place, and the dump
            // shows that the user was asked again.
            EXPECT_EQ(machine::DiskCount('A'), 1) << k.length;
            EXPECT_EQ(script_run::DumpedRows(scratch, "again.txt")[0], "BADDDISK A:") << k.length;
        }
    }
}

TEST_F(Prompts, FormatOfAFixedDriveDoesNothing) {
    std::string c = Dir(scratch, "c");
    Put(c, "DOS/FORMAT.COM");
    // FORMAT.COM can be reached through PATH, so a missing FORMAT is not what keeps the drive from
    // being formatted.
    machine::Config config = Config({HardDisk('C', c)}, "C:\\SETUP.EXE");
    config.environment = {{"PATH", "C:\\DOS"}};
    prompt_run::Outcome outcome = prompt_run::Run(config, scratch, Script(), "", [] {
        FormatDestDisk('C');
        // Reached only if the call returns; the empty screen below shows that it did so without
        // asking or reporting anything.
        seen.result = 1;
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(prompt_run::Rows(outcome), "");
}

}  // namespace
