// The journal of every change the machine makes to the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

// Drives a freshly booted machine through DOS calls on a temporary host directory, then compares
// its journal with the changes those calls made. Entries stand in call order and pair a DOS path
// with its host path. The tests make their calls first, check the number of entries, and then walk
// a table of expected entries by index. A written file's size is looked at only after the handle
// is closed or the run has ended, since both writes to a handle share one entry.
TEST(JournalTest, RecordsEveryChangeInOrder) {
    TempDir temp;
    std::string c = temp.Dir("c");
    // Written straight to the host before the boot, so the file is there for DOS but is no change
    // of the machine's; the journal below still starts empty.
    WriteHostFile(c + "/OLD.TXT", "0123456789");
    BootDrives({Fixed('C', c)});
    EXPECT_TRUE(machine::Journal().empty()) << "a new machine has changed nothing";

    ASSERT_EQ(dos::DosMakeDir("C:\\CV"), 0);
    int h = dos::DosCreate("C:\\CV\\SETUP.SUB", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::DosWrite(h, "a", 1), 1);
    EXPECT_EQ(dos::DosWrite(h, "b", 1), 1);  // one entry per handle that writes
    // DOS packs the date as years since 1980, month and day, and the time as hours, minutes and
    // two-second units: 12, 3, 4 is 1992-03-04, and 5, 6, 7 is 05:06:14, the detail expected
    // further down.
    EXPECT_EQ(dos::DosSetFileTime(h, (12 << 9) | (3 << 5) | 4, (5 << 11) | (6 << 5) | 7), 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    h = dos::DosOpen("C:\\OLD.TXT", dos::kOpenReadWrite);
    ASSERT_GE(h, 0);
    // The file holds ten bytes, so a size of 4 shortens it and is recorded as kCut; growing a file
    // is recorded as kWritten instead, as a later test shows.
    EXPECT_EQ(dos::DosChangeSize(h, 4), 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_EQ(dos::DosSetAttributes("C:\\OLD.TXT", dos::kAttrReadOnly), 0);
    // Setting and clearing the attribute give two entries, not one net result. Clearing it also
    // matters for the delete below, which DOS refuses for a read-only file.
    EXPECT_EQ(dos::DosSetAttributes("C:\\OLD.TXT", 0), 0);
    EXPECT_EQ(dos::DosRename("C:\\OLD.TXT", "C:\\NEW.TXT"), 0);
    EXPECT_EQ(dos::DosDelete("C:\\NEW.TXT"), 0);
    EXPECT_EQ(dos::DosRemoveDir("C:\\CV"), -1);  // not empty: nothing changes, nothing recorded
    unsigned attribute = 0;
    EXPECT_EQ(dos::DosGetAttributes("C:\\CV\\SETUP.SUB", &attribute), 0);  // reading records nothing

    struct Expected {
        // Rows follow the calls above, and the checks after the loop rely on their positions: 2 is
        // the write, 3 the date and 7 the rename.
        machine::Change change;
        const char* dosPath;
        std::string hostPath;
    } expected[] = {
        {machine::Change::kDirMade, "C:\\CV", c + "/CV"},
        {machine::Change::kCreated, "C:\\CV\\SETUP.SUB", c + "/CV/SETUP.SUB"},
        {machine::Change::kWritten, "C:\\CV\\SETUP.SUB", c + "/CV/SETUP.SUB"},
        {machine::Change::kDateSet, "C:\\CV\\SETUP.SUB", c + "/CV/SETUP.SUB"},
        {machine::Change::kCut, "C:\\OLD.TXT", c + "/OLD.TXT"},
        {machine::Change::kAttributes, "C:\\OLD.TXT", c + "/OLD.TXT"},
        {machine::Change::kAttributes, "C:\\OLD.TXT", c + "/OLD.TXT"},
        {machine::Change::kRenamed, "C:\\OLD.TXT", c + "/OLD.TXT"},
        {machine::Change::kDeleted, "C:\\NEW.TXT", c + "/NEW.TXT"},
    };
    const std::vector<machine::JournalEntry>& journal = machine::Journal();
    // Must stop the test on a mismatch, because the loop indexes the table by the journal's size
    // and later lines read entry 7 directly.
    ASSERT_EQ(journal.size(), std::size(expected)) << machine::JournalText();
    for (size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].change, expected[i].change) << i;
        EXPECT_EQ(journal[i].dosPath, expected[i].dosPath) << i;
        EXPECT_EQ(journal[i].hostPath, expected[i].hostPath) << i;
    }
    EXPECT_EQ(journal[7].detail, "C:\\NEW.TXT") << "a rename's detail is the new DOS name";
    EXPECT_EQ(journal[7].newHostPath, c + "/NEW.TXT");
    // The entry stands before the date change, yet its size counts both one-byte writes.
    EXPECT_EQ(journal[2].detail, "2 bytes") << "the size the written file ends with";
    EXPECT_EQ(journal[3].detail, "1992-03-04 05:06:14");
    std::string text = machine::JournalText();
    EXPECT_NE(text.find("made directory C:\\CV (host " + c + "/CV)\n"), std::string::npos) << text;
    // One host part, old and new host paths in the order of the DOS names.
    EXPECT_NE(text.find("renamed C:\\OLD.TXT -> C:\\NEW.TXT (host " + c + "/OLD.TXT -> " + c +
                        "/NEW.TXT)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("written C:\\CV\\SETUP.SUB: 2 bytes (host "), std::string::npos) << text;
}

// A file still open when the program ends gets its size at the end of the
// run, as DOS closes every handle then.
TEST(JournalTest, AFileLeftOpenGetsItsSizeWhenTheRunEnds) {
    TempDir temp;
    std::string c = temp.Dir("c");
    BootDrives({Fixed('C', c)});
    // The program returns without closing its handle, so the end of the run is what has to settle
    // the size. The journal is therefore read only after Run() is back.
    machine::Run([] {
        int h = dos::DosCreate("C:\\LOG.TXT", 0);
        EXPECT_EQ(dos::DosWrite(h, "12345", 5), 5);
        EXPECT_EQ(dos::DosWrite(h, "678", 3), 3);
    });
    const std::vector<machine::JournalEntry>& journal = machine::Journal();
    ASSERT_EQ(journal.size(), 2u) << machine::JournalText();
    EXPECT_EQ(journal[1].change, machine::Change::kWritten);
    // Entry 0 is the creation; the two writes share entry 1, and 5 + 3 bytes make 8.
    EXPECT_EQ(journal[1].detail, "8 bytes");
}

// Covers the entries the first test leaves out: a file created read-only, one made longer without
// a write, and a directory removed. Creating with an attribute gives two entries, kCreated and
// then kAttributes.
TEST(JournalTest, ExtendingReadOnlyCreationAndRemovingADirectory) {
    TempDir temp;
    std::string c = temp.Dir("c");
    BootDrives({Fixed('C', c)});
    ASSERT_EQ(dos::DosMakeDir("C:\\TMP"), 0);
    int h = dos::DosCreate("C:\\TMP\\RO.DAT", dos::kAttrReadOnly);
    ASSERT_GE(h, 0);
    // The handle from the creation can still change the file although it is now read-only. Going
    // from 0 to 100 bytes is growth, hence kWritten with "extended to 100 bytes".
    ASSERT_EQ(dos::DosChangeSize(h, 100), 0);
    ASSERT_EQ(dos::DosClose(h), 0);
    // Has to come before the delete, and the directory can go only once the file in it is gone.
    ASSERT_EQ(dos::DosSetAttributes("C:\\TMP\\RO.DAT", 0), 0);
    ASSERT_EQ(dos::DosDelete("C:\\TMP\\RO.DAT"), 0);
    ASSERT_EQ(dos::DosRemoveDir("C:\\TMP"), 0);

    struct Expected {
        machine::Change change;
        const char* dosPath;
        const char* detail;
    } expected[] = {
        {machine::Change::kDirMade, "C:\\TMP", ""},
        {machine::Change::kCreated, "C:\\TMP\\RO.DAT", ""},
        {machine::Change::kAttributes, "C:\\TMP\\RO.DAT", "read-only"},
        {machine::Change::kWritten, "C:\\TMP\\RO.DAT", "extended to 100 bytes"},
        {machine::Change::kAttributes, "C:\\TMP\\RO.DAT", "normal"},
        {machine::Change::kDeleted, "C:\\TMP\\RO.DAT", ""},
        {machine::Change::kDirRemoved, "C:\\TMP", ""},
    };
    const std::vector<machine::JournalEntry>& journal = machine::Journal();
    ASSERT_EQ(journal.size(), std::size(expected)) << machine::JournalText();
    for (size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].change, expected[i].change) << i << "\n" << machine::JournalText();
        EXPECT_EQ(journal[i].dosPath, expected[i].dosPath) << i;
        EXPECT_EQ(journal[i].detail, expected[i].detail) << i;
    }
    EXPECT_NE(machine::JournalText().find("removed directory C:\\TMP (host " + c + "/TMP)\n"),
              std::string::npos)
        << machine::JournalText();
}

}  // namespace
