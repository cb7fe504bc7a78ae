// Fault injection: the nth call of a kind on a drive, or every call from the
// nth on, fails as DOS would fail it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

// Each test starts with two host directories as drives: C holds A.TXT with "abc", D is empty. A
// fault on one drive can thus be checked against the other.
class FaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c = temp.Dir("c");
        WriteHostFile(c + "/A.TXT", "abc");
        BootDrives({Fixed('C', c), Fixed('D', temp.Dir("d"))});
    }
    TempDir temp;
    // Kept so that tests can read and rewrite the files behind drive C without going through DOS.
    std::string c;
};

TEST_F(FaultsTest, NthCallFails) {
    // Without a fourth argument the fault strikes once: the first open on C passes, the second
    // fails, the third passes again. No error code is given either, so the kind's usual one is
    // expected.
    machine::InjectFault(machine::Fault::kOpen, 'C', 2);
    int h = dos::DosOpen("C:\\A.TXT", dos::kOpenRead);
    EXPECT_GE(h, 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_EQ(dos::DosOpen("C:\\A.TXT", dos::kOpenRead), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound) << "the usual error of an open";
    h = dos::DosOpen("C:\\A.TXT", dos::kOpenRead);
    EXPECT_GE(h, 0) << "only the second call";
    EXPECT_EQ(dos::DosClose(h), 0);
}

TEST_F(FaultsTest, FromTheNthOnAndOnlyOnThatDrive) {
    // With true the fault holds from the first create on, and the last argument replaces the usual
    // error code.
    machine::InjectFault(machine::Fault::kCreate, 'D', 1, true, dos::kErrAccessDenied);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dos::DosCreate("D:\\X.TXT", 0), -1) << i;
        EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    }
    int h = dos::DosCreate("C:\\X.TXT", 0);
    EXPECT_GE(h, 0) << "another drive";
    EXPECT_EQ(dos::DosClose(h), 0);
    // The fault on D never wears out by itself; until it is cleared, the create below would fail
    // like the three above.
    machine::ClearFaults();
    h = dos::DosCreate("D:\\X.TXT", 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(dos::DosClose(h), 0);
}

TEST_F(FaultsTest, EveryKindTable) {
    // Opened before any fault is set and for both reading and writing, so that one handle serves
    // all the handle cases. The path cases ignore it.
    int h = dos::DosOpen("C:\\A.TXT", dos::kOpenReadWrite);
    ASSERT_GE(h, 0);
    char buffer[4];
    struct Case {
        machine::Fault kind;
        // The code expected when InjectFault is given none.
        int error;
        int (*call)(int handle, char* buffer);
    } cases[] = {
        {machine::Fault::kRead, dos::kErrReadFault,
         [](int handle, char* b) { return dos::DosRead(handle, b, 1); }},
        {machine::Fault::kWrite, dos::kErrWriteFault,
         [](int handle, char* b) { return dos::DosWrite(handle, b, 1); }},
        {machine::Fault::kSeek, dos::kErrGeneralFailure,
         [](int handle, char*) {
             // DosSeek answers with a long position; the cast fits it to the table's signature and
             // keeps the -1 of a failure.
             return static_cast<int>(dos::DosSeek(handle, 0, dos::kSeekSet));
         }},
        {machine::Fault::kChangeSize, dos::kErrWriteFault,
         [](int handle, char*) { return dos::DosChangeSize(handle, 1); }},
        {machine::Fault::kSetDate, dos::kErrAccessDenied,
         [](int handle, char*) {
             // A packed DOS date: years since 1980 from bit 9 up, month from bit 5, day below. 10,
             // 1, 1 is 1990-01-01, and time 0 is midnight.
             return dos::DosSetFileTime(handle, (10 << 9) | (1 << 5) | 1, 0);
         }},
        {machine::Fault::kDelete, dos::kErrAccessDenied,
         [](int, char*) { return dos::DosDelete("C:\\A.TXT"); }},
        {machine::Fault::kRename, dos::kErrAccessDenied,
         [](int, char*) { return dos::DosRename("C:\\A.TXT", "C:\\B.TXT"); }},
        {machine::Fault::kMakeDir, dos::kErrAccessDenied,
         [](int, char*) { return dos::DosMakeDir("C:\\NEWDIR"); }},
    };
    for (const Case& k : cases) {
        // Drops the fault of the case before, so only the kind under test is set.
        machine::ClearFaults();
        machine::InjectFault(k.kind, 'C', 1);
        EXPECT_EQ(k.call(h, buffer), -1) << static_cast<int>(k.kind);
        EXPECT_EQ(dos::DosLastError(), k.error) << static_cast<int>(k.kind);
    }
    EXPECT_EQ(dos::DosClose(h), 0);
    // Had a call gone through, the write or the cut to one byte would have changed the text, and
    // the delete or rename would have removed the name.
    EXPECT_EQ(ReadHostFile(c + "/A.TXT"), "abc") << "a failed call changes nothing";
    EXPECT_FALSE(HostExists(c + "/NEWDIR"));
}

TEST_F(FaultsTest, AFullDiskIsAShortWrite) {
    int h = dos::DosCreate("C:\\OUT.BIN", 0);
    ASSERT_GE(h, 0);
    // The disk-full code changes the form of the failure: the write reports 0 bytes, where a write
    // fault in the table above returns -1.
    machine::InjectFault(machine::Fault::kWrite, 'C', 2, false, dos::kErrDiskFull);
    EXPECT_EQ(dos::DosWrite(h, "abcd", 4), 4);
    // No -1 here, so a caller notices only by comparing the count with the 4 bytes asked for. The
    // error code is set all the same.
    EXPECT_EQ(dos::DosWrite(h, "abcd", 4), 0);
    EXPECT_EQ(dos::DosLastError(), dos::kErrDiskFull);
    EXPECT_EQ(dos::DosClose(h), 0);
}

// A failed close of a written file releases the handle but leaves the file
// at the size it had when opened, without the date set through the handle.
TEST_F(FaultsTest, AFailedCloseOfAWrittenFileLosesWhatWasWritten) {
    struct Case {
        const char* name;
        bool create;  // else opened for read-write and appended to
        // What the host file holds after the failed close: nothing after a create, the old three
        // bytes after an append.
        std::string left;
    } cases[] = {{"created", true, ""}, {"appended", false, "abc"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The created case leaves the file empty, and the appended case needs its three bytes back
        // for the seek to end at 3.
        WriteHostFile(c + "/A.TXT", "abc");
        machine::ClearFaults();
        ASSERT_TRUE(machine::InjectFault(machine::Fault::kClose, 'C', 1));
        int h = k.create ? dos::DosCreate("C:\\A.TXT", 0)
                         : dos::DosOpen("C:\\A.TXT", dos::kOpenReadWrite);
        ASSERT_GE(h, 0);
        ASSERT_EQ(dos::DosSeek(h, 0, dos::kSeekEnd), k.create ? 0 : 3);
        // The write reports full success; the loss shows only at the close.
        ASSERT_EQ(dos::DosWrite(h, "defg", 4), 4);
        ASSERT_EQ(dos::DosSetFileTime(h, (10 << 9) | (1 << 5) | 1, 0), 0);
        EXPECT_EQ(dos::DosClose(h), -1);
        EXPECT_EQ(dos::DosLastError(), dos::kErrWriteFault);
        // The failed close has already given up the handle, so a second try gets the invalid
        // handle error and cannot save the data.
        EXPECT_EQ(dos::DosClose(h), -1) << "the handle is released";
        EXPECT_EQ(dos::DosLastError(), dos::kErrInvalidHandle);
        EXPECT_EQ(ReadHostFile(c + "/A.TXT"), k.left);
        // Only the first close counts; the second had no valid handle and so no drive to count on.
        EXPECT_EQ(machine::FaultCalls(machine::Fault::kClose, 'C'), 1);
    }
}

TEST_F(FaultsTest, OnlyTheCloseOfAWrittenFileCounts) {
    ASSERT_TRUE(machine::InjectFault(machine::Fault::kClose, 'C', 1));
    // Opening for read-write is not enough to make the close count; something must have been
    // written.
    int h = dos::DosOpen("C:\\A.TXT", dos::kOpenReadWrite);
    ASSERT_GE(h, 0);
    char byte = 0;
    EXPECT_EQ(dos::DosRead(h, &byte, 1), 1);
    EXPECT_EQ(dos::DosClose(h), 0) << "nothing written";
    EXPECT_EQ(machine::FaultCalls(machine::Fault::kClose, 'C'), 0);
    // The close passed uncounted, so the fault still waits for its first call.
    ASSERT_EQ(machine::UnreachedFaults().size(), 1u);
    // No DosWrite follows: creating the file is enough for its close to count, and the waiting
    // fault strikes there.
    h = dos::DosCreate("C:\\B.TXT", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::DosClose(h), -1) << "a created file was written through";
    EXPECT_TRUE(machine::UnreachedFaults().empty());
}

TEST_F(FaultsTest, MoreFaultsThanTheTableHoldsAreRefused) {
    // Counts from 100 up are not reached here; these faults only fill the table.
    for (int i = 0; i < machine::kMaxFaults; ++i) {
        EXPECT_TRUE(machine::InjectFault(machine::Fault::kRead, 'C', 100 + i)) << i;
    }
    EXPECT_FALSE(machine::InjectFault(machine::Fault::kOpen, 'C', 1)) << "one too many";
    int h = dos::DosOpen("C:\\A.TXT", dos::kOpenRead);
    // This is the first open on C, so the refused fault would have struck here.
    EXPECT_GE(h, 0) << "the refused fault is not held";
    EXPECT_EQ(dos::DosClose(h), 0);
    machine::ClearFaults();
    EXPECT_TRUE(machine::InjectFault(machine::Fault::kOpen, 'C', 1)) << "room again";
    // The table has room again, so the refusal is due to the letter alone.
    EXPECT_FALSE(machine::InjectFault(machine::Fault::kOpen, '1', 1)) << "no drive letter";
}

TEST_F(FaultsTest, UnreachedFaultsAreListedInTheirOrder) {
    // The lower-case letter is accepted and listed as 'C' below.
    ASSERT_TRUE(machine::InjectFault(machine::Fault::kOpen, 'c', 2, false, dos::kErrAccessDenied));
    ASSERT_TRUE(machine::InjectFault(machine::Fault::kDelete, 'D', 1, true));
    // A second fault for the same kind and drive stands beside the first, each with its own nth.
    ASSERT_TRUE(machine::InjectFault(machine::Fault::kOpen, 'C', 1));
    auto unreached = machine::UnreachedFaults();
    ASSERT_EQ(unreached.size(), 3u);
    EXPECT_EQ(unreached[0].letter, 'C');
    EXPECT_EQ(unreached[0].nth, 2);
    EXPECT_EQ(unreached[0].dosError, dos::kErrAccessDenied);
    EXPECT_TRUE(unreached[1].fromThenOn);
    // The first open on C reaches the fault with nth 1; the one with nth 2 needs another open and
    // stays listed.
    EXPECT_EQ(dos::DosOpen("C:\\A.TXT", dos::kOpenRead), -1);  // the third fault
    unreached = machine::UnreachedFaults();
    ASSERT_EQ(unreached.size(), 2u);
    EXPECT_EQ(unreached[0].kind, machine::Fault::kOpen);
    EXPECT_EQ(unreached[0].nth, 2);
    EXPECT_EQ(unreached[1].kind, machine::Fault::kDelete);
}

TEST_F(FaultsTest, KindNamesRoundTrip) {
    // The order must follow the values of machine::Fault, since the index is compared with the
    // cast enumerator.
    const char* names[] = {"open",  "create", "read",   "write", "seek", "size",
                           "close", "delete", "rename", "mkdir", "date"};
    // Stops before the loop could read past the names if a kind is added without one here.
    ASSERT_EQ(std::size(names), static_cast<size_t>(machine::kFaultKinds));
    for (int kind = 0; kind < machine::kFaultKinds; ++kind) {
        machine::Fault fault{};
        ASSERT_TRUE(machine::FaultKindFromName(names[kind], &fault)) << names[kind];
        EXPECT_EQ(static_cast<int>(fault), kind);
        EXPECT_STREQ(machine::FaultKindName(fault), names[kind]);
    }
    machine::Fault fault{};
    // Matching is case-sensitive: "read" is a kind, "Read" is not.
    EXPECT_FALSE(machine::FaultKindFromName("Read", &fault));
    EXPECT_FALSE(machine::FaultKindFromName("", &fault));
}

}  // namespace
