// Fault injection: the nth call of a kind on a drive, or every call from the
// nth on, fails as DOS would fail it.
#include <gtest/gtest.h>

#include <string>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

class FaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c = temp.Dir("c");
        WriteHostFile(c + "/A.TXT", "abc");
        BootDrives({Fixed('C', c), Fixed('D', temp.Dir("d"))});
    }
    TempDir temp;
    std::string c;
};

TEST_F(FaultsTest, NthCallFails) {
    machine::InjectFault(machine::Fault::kOpen, 'C', 2);
    int h = dos::DosOpen("C:\\A.TXT", dos::kOpenRead);
    EXPECT_GE(h, 0);
    dos::DosClose(h);
    EXPECT_EQ(dos::DosOpen("C:\\A.TXT", dos::kOpenRead), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound) << "the usual error of an open";
    h = dos::DosOpen("C:\\A.TXT", dos::kOpenRead);
    EXPECT_GE(h, 0) << "only the second call";
    dos::DosClose(h);
}

TEST_F(FaultsTest, FromTheNthOnAndOnlyOnThatDrive) {
    machine::InjectFault(machine::Fault::kCreate, 'D', 1, true, dos::kErrAccessDenied);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dos::DosCreate("D:\\X.TXT", 0), -1) << i;
        EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    }
    int h = dos::DosCreate("C:\\X.TXT", 0);
    EXPECT_GE(h, 0) << "another drive";
    dos::DosClose(h);
    machine::ClearFaults();
    h = dos::DosCreate("D:\\X.TXT", 0);
    EXPECT_GE(h, 0);
    dos::DosClose(h);
}

TEST_F(FaultsTest, EveryKindTable) {
    int h = dos::DosOpen("C:\\A.TXT", dos::kOpenReadWrite);
    ASSERT_GE(h, 0);
    char buffer[4];
    struct Case {
        machine::Fault kind;
        int error;
        int (*call)(int handle, char* buffer);
    } cases[] = {
        {machine::Fault::kRead, dos::kErrReadFault,
         [](int h, char* b) { return dos::DosRead(h, b, 1); }},
        {machine::Fault::kWrite, dos::kErrWriteFault,
         [](int h, char* b) { return dos::DosWrite(h, b, 1); }},
        {machine::Fault::kSeek, dos::kErrGeneralFailure,
         [](int h, char*) { return static_cast<int>(dos::DosSeek(h, 0, dos::kSeekSet)); }},
        {machine::Fault::kChangeSize, dos::kErrWriteFault,
         [](int h, char*) { return dos::DosChangeSize(h, 1); }},
        {machine::Fault::kSetDate, dos::kErrAccessDenied,
         [](int h, char*) { return dos::DosSetFileTime(h, (10 << 9) | (1 << 5) | 1, 0); }},
        {machine::Fault::kDelete, dos::kErrAccessDenied,
         [](int, char*) { return dos::DosDelete("C:\\A.TXT"); }},
        {machine::Fault::kRename, dos::kErrAccessDenied,
         [](int, char*) { return dos::DosRename("C:\\A.TXT", "C:\\B.TXT"); }},
        {machine::Fault::kMakeDir, dos::kErrAccessDenied,
         [](int, char*) { return dos::DosMakeDir("C:\\NEWDIR"); }},
    };
    for (const Case& k : cases) {
        machine::ClearFaults();
        machine::InjectFault(k.kind, 'C', 1);
        EXPECT_EQ(k.call(h, buffer), -1) << static_cast<int>(k.kind);
        EXPECT_EQ(dos::DosLastError(), k.error) << static_cast<int>(k.kind);
    }
    dos::DosClose(h);
    EXPECT_EQ(ReadHostFile(c + "/A.TXT"), "abc") << "a failed call changes nothing";
    EXPECT_FALSE(HostExists(c + "/NEWDIR"));
}

TEST_F(FaultsTest, AFullDiskIsAShortWrite) {
    int h = dos::DosCreate("C:\\OUT.BIN", 0);
    ASSERT_GE(h, 0);
    machine::InjectFault(machine::Fault::kWrite, 'C', 2, false, dos::kErrDiskFull);
    EXPECT_EQ(dos::DosWrite(h, "abcd", 4), 4);
    EXPECT_EQ(dos::DosWrite(h, "abcd", 4), 0);
    EXPECT_EQ(dos::DosLastError(), dos::kErrDiskFull);
    dos::DosClose(h);
}

}  // namespace
