// Handles, names, attributes and directories on the virtual drives.
#include "machine/dos_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_drives.h"
#include "machine/dos_stdio.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

// Exercises the DOS calls for files, directories, drives and file dates on a virtual drive C that
// is backed by a temporary host folder. The fixture creates the folder and boots with it before
// each test. Tests then act through DOS paths and check the host folder, or plant host files and
// look at them through DOS. A failing call mostly returns -1 and leaves its reason in a last-error
// value, so that value is read straight after the call it belongs to.
class DosFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder must exist before the boot, which is given its host path.
        root = temp.Dir("c");
        BootDrives({Fixed('C', root)});
    }
    TempDir temp;
    // Host path of the folder behind C:, so root + "/NEW.TXT" is the file DOS calls C:\NEW.TXT.
    std::string root;
};

TEST_F(DosFilesTest, CreateWriteReadBack) {
    int h = dos::DosCreate("C:\\NEW.TXT", 0);
    // DOS gives handles 0 to 4 to the standard devices, so the first file a program opens gets 5
    // or more.
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos::DosWrite(h, "hello", 5), 5);
    EXPECT_EQ(dos::DosFileLength(h), 5);
    EXPECT_EQ(dos::DosSeek(h, 1, dos::kSeekSet), 1);
    char buffer[8] = {};
    // From position 1 of a five-byte file only 4 bytes are left, though 8 are asked for. The
    // zeroed buffer supplies the terminator that the string comparison needs.
    EXPECT_EQ(dos::DosRead(h, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "ello");
    // Reading at the end of the file returns 0, which is not an error.
    EXPECT_EQ(dos::DosRead(h, buffer, sizeof buffer), 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_EQ(ReadHostFile(root + "/NEW.TXT"), "hello");
    // The handle is free after the first close, so a second close must fail rather than succeed
    // quietly.
    EXPECT_EQ(dos::DosClose(h), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrInvalidHandle);
}

// Paths may be typed in any case, but the host entry gets the upper-case name. The last check
// needs a host file system that tells the cases apart.
TEST_F(DosFilesTest, CreatedNamesAreUpperCase) {
    int h = dos::DosCreate("c:\\lower.txt", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    ASSERT_EQ(dos::DosMakeDir("c:\\subdir"), 0);
    EXPECT_TRUE(HostExists(root + "/LOWER.TXT"));
    EXPECT_TRUE(HostExists(root + "/SUBDIR"));
    EXPECT_FALSE(HostExists(root + "/lower.txt"));
}

TEST_F(DosFilesTest, ChangeSizeCutsAndExtends) {
    WriteHostFile(root + "/DATA.BIN", "0123456789");
    int h = dos::DosOpen("C:\\DATA.BIN", dos::kOpenReadWrite);
    ASSERT_GE(h, 0);
    // The position is put inside the part that survives the cut, so that a resize which moved it
    // would show.
    EXPECT_EQ(dos::DosSeek(h, 2, dos::kSeekSet), 2);
    EXPECT_EQ(dos::DosChangeSize(h, 4), 0);
    EXPECT_EQ(dos::DosTell(h), 2);  // the position is kept
    EXPECT_EQ(dos::DosFileLength(h), 4);
    EXPECT_EQ(dos::DosChangeSize(h, 6), 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    // The length is passed because a string built from the literal alone would end at the first
    // zero byte. Growing from 4 to 6 must fill with zeros, not bring back the old '4' and '5'.
    EXPECT_EQ(ReadHostFile(root + "/DATA.BIN"), std::string("0123\0\0", 6));
}

TEST_F(DosFilesTest, OpenErrorsAreToldApart) {
    WriteHostFile(root + "/RO.TXT", "x");
    chmod((root + "/RO.TXT").c_str(), 0444);
    temp.Dir("c/DIR");
    struct Case {
        const char* name;
        const char* path;
        int access;
        int error;
    } cases[] = {
        {"missing file", "C:\\NONE.TXT", dos::kOpenRead, dos::kErrFileNotFound},
        {"missing directory", "C:\\NODIR\\X.TXT", dos::kOpenRead, dos::kErrPathNotFound},
        {"read-only for writing", "C:\\RO.TXT", dos::kOpenWrite, dos::kErrAccessDenied},
        {"a directory", "C:\\DIR", dos::kOpenRead, dos::kErrAccessDenied},
        {"no such drive", "Q:\\X.TXT", dos::kOpenRead, dos::kErrPathNotFound},
        {"bad access", "C:\\RO.TXT", 3, dos::kErrInvalidAccess},
        {"name too long", "C:\\LONGFILENAME.TXT", dos::kOpenRead, dos::kErrFileNotFound},
        {"forbidden character", "C:\\A+B.TXT", dos::kOpenRead, dos::kErrFileNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::DosOpen(c.path, c.access), -1) << c.name;
        EXPECT_EQ(dos::DosLastError(), c.error) << c.name;
    }
    int h = dos::DosOpen("C:\\RO.TXT", dos::kOpenRead);
    EXPECT_GE(h, 0) << "read-only opens for reading";
    EXPECT_EQ(dos::DosClose(h), 0);
}

// DOS's error tables: every call that takes a path answers "path not found"
// for a letter that names no drive; "invalid drive" is for the calls that
// take a drive number.
TEST_F(DosFilesTest, AnUnmappedLetterIsAPathNotFound) {
    // These are static so that the lambdas below can use them without capturing. Only a lambda
    // without captures converts to the plain function pointer the table holds.
    static dos::FindData area;
    static unsigned attribute;
    static char buffer[64];
    static dos::DiskFreeSpace space;
    struct Case {
        const char* name;
        int (*call)();
        int error;
    } cases[] = {
        {"open", [] { return dos::DosOpen("Q:\\X.TXT", dos::kOpenRead); }, dos::kErrPathNotFound},
        {"create", [] { return dos::DosCreate("Q:\\X.TXT", 0); }, dos::kErrPathNotFound},
        {"create new", [] { return dos::DosCreateNew("q:\\X.TXT", 0); }, dos::kErrPathNotFound},
        {"find first", [] { return dos::DosFindFirst("Q:\\*.*", 0, &area); },
         dos::kErrPathNotFound},
        {"get attributes", [] { return dos::DosGetAttributes("Q:\\X.TXT", &attribute); },
         dos::kErrPathNotFound},
        {"set attributes", [] { return dos::DosSetAttributes("Q:\\X.TXT", 0); },
         dos::kErrPathNotFound},
        {"delete", [] { return dos::DosDelete("Q:\\X.TXT"); }, dos::kErrPathNotFound},
        // The run time's access() knows only "no such file" and "denied".
        {"access", [] { return dos::DosAccess("Q:\\X.TXT", dos::kAccessExists); },
         dos::kErrFileNotFound},
        {"make directory", [] { return dos::DosMakeDir("Q:\\D"); }, dos::kErrPathNotFound},
        {"remove directory", [] { return dos::DosRemoveDir("Q:\\D"); }, dos::kErrPathNotFound},
        {"change directory", [] { return dos::DosChangeDir("Q:\\"); }, dos::kErrPathNotFound},
        {"rename", [] { return dos::DosRename("Q:\\A", "Q:\\B"); }, dos::kErrPathNotFound},
        {"not a letter", [] { return dos::DosOpen("1:\\X.TXT", dos::kOpenRead); },
         dos::kErrPathNotFound},
        // The calls that take a drive number.
        {"current directory", [] { return dos::DosGetCurrentDir(17, buffer, sizeof buffer); },
         dos::kErrInvalidDrive},
        {"free space", [] { return dos::DosGetDiskFree(17, &space); }, dos::kErrInvalidDrive},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), -1) << c.name;
        EXPECT_EQ(dos::DosLastError(), c.error) << c.name;
    }
    // Drive numbers count from A = 1, so 17 is Q, the letter used in the paths above. This call
    // signals failure with FFh, not with -1.
    EXPECT_EQ(dos::DosDriveAllocation(17), 0xFFu);
}

// A FIFO or a socket in a drive directory is no file to DOS: it is not
// found, and creating a file of its name fails at once instead of opening
// it (a write to a FIFO nobody reads would wait for ever).
TEST_F(DosFilesTest, FifosAndSocketsAreNoFilesAndNeverBlock) {
    ASSERT_EQ(mkfifo((root + "/PIPE.TXT").c_str(), 0666), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = root + "/SOCK.TXT";
    // The path array in a socket address is short and fixed. Strictly less leaves room for the
    // terminating zero, which the copy below includes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's entry in the drive folder.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    alarm(20);  // a call that blocks ends the test binary instead of hanging it
    // The third name reaches the FIFO in lower case, so the case-blind lookup must refuse it as
    // well.
    for (const char* name : {"C:\\PIPE.TXT", "C:\\SOCK.TXT", "c:\\pipe.txt"}) {
        EXPECT_EQ(dos::DosOpen(name, dos::kOpenRead), -1) << name;
        EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound) << name;
        EXPECT_EQ(dos::DosOpen(name, dos::kOpenWrite), -1) << name;
        // The same entry gives a different error by call: opening does not find it, creating is
        // denied, and creating new reports that the name is taken. It is hidden from readers, yet
        // its name cannot be used.
        EXPECT_EQ(dos::DosCreate(name, 0), -1) << name;
        EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied) << name;
        EXPECT_EQ(dos::DosCreateNew(name, 0), -1) << name;
        EXPECT_EQ(dos::DosLastError(), dos::kErrFileExists) << name;
        EXPECT_EQ(dos::FileOpen(name, "w"), nullptr) << name;
        EXPECT_EQ(dos::FileOpen(name, "a"), nullptr) << name;
        unsigned attribute = 0;
        EXPECT_EQ(dos::DosGetAttributes(name, &attribute), -1) << name;
        EXPECT_EQ(dos::DosDelete(name), -1) << name;
    }
    // The folder holds just the FIFO and the socket, so a search that skips both has nothing left
    // to return.
    dos::FindData area{};
    EXPECT_EQ(dos::DosFindFirst("C:\\*.*", 0, &area), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrNoMoreFiles);
    // The alarm must be cancelled, or it would later end the test binary while other tests run.
    alarm(0);
    close(listener);
    struct stat st {};
    EXPECT_EQ(lstat((root + "/PIPE.TXT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
    // Refusing these entries is ordinary behaviour and must leave nothing in the machine's
    // journal.
    EXPECT_TRUE(machine::Journal().empty()) << machine::JournalText();
}

TEST_F(DosFilesTest, ReadOnlyAttribute) {
    int h = dos::DosCreate("C:\\LOCKED.TXT", dos::kAttrReadOnly);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::DosWrite(h, "abc", 3), 3) << "the creating handle stays writable";
    EXPECT_EQ(dos::DosClose(h), 0);
    unsigned attribute = 0;
    ASSERT_EQ(dos::DosGetAttributes("C:\\LOCKED.TXT", &attribute), 0);
    // The archive bit appears although only read-only was asked for.
    EXPECT_EQ(attribute, unsigned{dos::kAttrReadOnly | dos::kAttrArchive});
    EXPECT_EQ(dos::DosAccess("C:\\LOCKED.TXT", dos::kAccessExists), 0);
    EXPECT_EQ(dos::DosAccess("C:\\LOCKED.TXT", dos::kAccessWrite), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    EXPECT_EQ(dos::DosAccess("C:\\NONE.TXT", dos::kAccessExists), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound);
    EXPECT_EQ(dos::DosDelete("C:\\LOCKED.TXT"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    // Creating over a read-only file is refused, so its contents are not cut to nothing.
    EXPECT_EQ(dos::DosCreate("C:\\LOCKED.TXT", 0), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    // Clearing the attribute is what makes both the write check and the delete below succeed.
    ASSERT_EQ(dos::DosSetAttributes("C:\\LOCKED.TXT", 0), 0);
    EXPECT_EQ(dos::DosAccess("C:\\LOCKED.TXT", dos::kAccessWrite), 0);
    EXPECT_EQ(dos::DosDelete("C:\\LOCKED.TXT"), 0);
    EXPECT_FALSE(HostExists(root + "/LOCKED.TXT"));
}

TEST_F(DosFilesTest, RenameAndDelete) {
    WriteHostFile(root + "/OLD.TXT", "x");
    temp.Dir("c/SUB");
    // A rename may move a file to another directory of the same drive.
    EXPECT_EQ(dos::DosRename("C:\\OLD.TXT", "C:\\SUB\\NEW.TXT"), 0);
    EXPECT_TRUE(HostExists(root + "/SUB/NEW.TXT"));
    EXPECT_EQ(dos::DosRename("C:\\OLD.TXT", "C:\\X.TXT"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound);
    WriteHostFile(root + "/OTHER.TXT", "y");
    // A target that already exists is not replaced; the rename is denied and both files stay.
    EXPECT_EQ(dos::DosRename("C:\\OTHER.TXT", "C:\\SUB\\NEW.TXT"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    EXPECT_EQ(dos::DosDelete("C:\\SUB\\NEW.TXT"), 0);
    EXPECT_EQ(dos::DosDelete("C:\\SUB\\NEW.TXT"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound);
}

TEST_F(DosFilesTest, CreateNewRefusesAnExistingFile) {
    WriteHostFile(root + "/HERE.TXT", "x");
    EXPECT_EQ(dos::DosCreateNew("C:\\HERE.TXT", 0), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileExists);
    // A free name must still work, which shows that the refusal above came from the existing file.
    int h = dos::DosCreateNew("C:\\THERE.TXT", 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(dos::DosClose(h), 0);
}

TEST_F(DosFilesTest, DirectoriesAndCurrentDirectory) {
    ASSERT_EQ(dos::DosMakeDir("C:\\LUMEN"), 0);
    ASSERT_EQ(dos::DosMakeDir("C:\\LUMEN\\SYSTEM"), 0);
    EXPECT_EQ(dos::DosMakeDir("C:\\LUMEN"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    ASSERT_EQ(dos::DosChangeDir("C:\\LUMEN\\SYSTEM"), 0);
    char cwd[64];
    ASSERT_EQ(dos::DosGetCurrentDir(3, cwd, sizeof cwd), 0);
    // The answer has neither the drive letter nor a leading backslash.
    EXPECT_STREQ(cwd, "LUMEN\\SYSTEM");
    char tiny[4];
    // Drive 0 means the current drive. The path has 12 characters and needs 13 bytes with its
    // terminator, so 4 are too few, and the call must fail instead of cutting it short.
    EXPECT_EQ(dos::DosGetCurrentDir(0, tiny, sizeof tiny), -1) << "does not fit";
    int h = dos::DosCreate("HERE.TXT", 0);  // relative to the current directory
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_TRUE(HostExists(root + "/LUMEN/SYSTEM/HERE.TXT"));
    // The directory is both current and not empty at this point, and the current-directory error
    // wins. After the change to ".." only the second reason is left, so the removal still fails
    // until HERE.TXT is deleted.
    EXPECT_EQ(dos::DosRemoveDir("C:\\LUMEN\\SYSTEM"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrCurrentDirectory);
    ASSERT_EQ(dos::DosChangeDir(".."), 0);
    EXPECT_EQ(dos::DosRemoveDir("C:\\LUMEN\\SYSTEM"), -1) << "not empty";
    EXPECT_EQ(dos::DosDelete("SYSTEM\\HERE.TXT"), 0);
    EXPECT_EQ(dos::DosRemoveDir("C:\\LUMEN\\SYSTEM"), 0);
    EXPECT_EQ(dos::DosChangeDir("C:\\NOWHERE"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrPathNotFound);
}

TEST_F(DosFilesTest, SelectDrive) {
    // Here drives count from A = 0, so 2 is C, whereas DosGetCurrentDir takes 3 for it.
    EXPECT_EQ(dos::DosCurrentDrive(), 2);
    // Selecting returns a drive count even when the drive, here Z, does not exist. Only asking for
    // the current drive tells whether the change happened.
    EXPECT_GE(dos::DosSelectDrive(25), 5);
    EXPECT_EQ(dos::DosCurrentDrive(), 2) << "an unmapped drive is not selected";
}

// Packs a date as DOS does: years since 1980 from bit 9, the month from bit 5, the day below.
// Date(1992, 2, 29) is 12 << 9 | 2 << 5 | 29 = 185Dh. Nothing is checked, which lets the refusal
// test build month 13 or day 0.
constexpr uint16_t Date(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Packs the hour from bit 11, the minute from bit 5 and half the seconds below. Time(8, 15, 37)
// stores 37 / 2 = 18 and gives 41F2h, which stands for 8:15:36.
constexpr uint16_t Time(int hour, int minute, int second) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

TEST_F(DosFilesTest, DateRoundTrip) {
    int h = dos::DosCreate("C:\\DATED.TXT", 0);
    ASSERT_GE(h, 0);
    struct Case {
        uint16_t date;
        uint16_t time;
    } cases[] = {
        {Date(1980, 1, 1), Time(0, 0, 0)},     {Date(1992, 2, 29), Time(23, 59, 58)},
        {Date(2000, 12, 31), Time(12, 30, 2)}, {Date(2107, 12, 31), Time(23, 59, 58)},
        {Date(1995, 7, 14), Time(8, 15, 37)},  // odd seconds: DOS keeps two-second steps
    };
    // The rows cover the first and last years that seven bits can hold, 1980 and 2107, and a leap
    // day. The odd second compares equal because Time() has already halved it.
    for (const Case& k : cases) {
        ASSERT_EQ(dos::DosSetFileTime(h, k.date, k.time), 0) << k.date;
        uint16_t date = 0, time = 0;
        ASSERT_EQ(dos::DosGetFileTime(h, &date, &time), 0);
        EXPECT_EQ(date, k.date);
        EXPECT_EQ(time, k.time);
    }
    EXPECT_EQ(dos::DosClose(h), 0);
}

// Conversions are kept for the boot: more stamps than are kept, each set
// twice, and the same stamp under another TZ, still read back as set.
TEST_F(DosFilesTest, StampsReadBackAsSetWhateverWasConvertedBefore) {
    int h = dos::DosCreate("C:\\DATED.TXT", 0);
    ASSERT_GE(h, 0);
    // An ASSERT inside the lambda leaves only the lambda, so the remaining stamps are still tried
    // after a failure.
    auto expectStamp = [h](uint16_t date, uint16_t time) {
        ASSERT_EQ(dos::DosSetFileTime(h, date, time), 0);
        uint16_t gotDate = 0, gotTime = 0;
        ASSERT_EQ(dos::DosGetFileTime(h, &gotDate, &gotTime), 0);
        EXPECT_EQ(gotDate, date);
        EXPECT_EQ(gotTime, time);
    };
    // The second round sets the same twenty stamps again, after the others have been converted in
    // between.
    for (int round = 0; round < 2; ++round) {
        for (int day = 1; day <= 20; ++day) {
            expectStamp(Date(1999, 3, day), Time(day, 2 * day, 2 * day));
        }
    }
    const char* old = std::getenv("TZ");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string saved = old != nullptr ? old : "";
    // XYZ-3 is three hours east of UTC. Coming back to UTC0 afterwards catches a conversion kept
    // from the wrong zone.
    for (const char* zone : {"UTC0", "XYZ-3", "UTC0"}) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ before the next conversion.
        tzset();
        expectStamp(Date(2001, 6, 7), Time(8, 9, 10));
    }
    // A variable that was not set is removed again, since an empty TZ is not the same as none.
    if (old != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(dos::DosClose(h), 0);
}

TEST_F(DosFilesTest, ImpossibleDatesAreRefused) {
    int h = dos::DosCreate("C:\\DATED.TXT", 0);
    ASSERT_GE(h, 0);
    // A valid stamp is set first so that the end of the test can show it survived all the
    // refusals.
    ASSERT_EQ(dos::DosSetFileTime(h, Date(1990, 5, 6), Time(7, 8, 10)), 0);
    struct Case {
        const char* name;
        uint16_t date;
        uint16_t time;
    } cases[] = {
        {"month 0", Date(1990, 0, 1), 0},
        {"month 13", Date(1990, 13, 1), 0},
        {"day 0", Date(1990, 1, 0), 0},
        {"30 February", Date(1992, 2, 30), 0},
        {"29 February 1991", Date(1991, 2, 29), 0},
        {"31 April", Date(1991, 4, 31), 0},
        {"hour 24", Date(1991, 4, 1), Time(24, 0, 0)},
        {"minute 60", Date(1991, 4, 1), Time(1, 60, 0)},
        {"second 60", Date(1991, 4, 1), static_cast<uint16_t>(Time(1, 1, 0) | 30)},
    };
    // The packed fields have room for these values, so the call itself must check them. In the
    // last row 30 two-second steps make 60 seconds, and February is judged by year: 1992 has a
    // 29th, 1991 does not.
    for (const Case& k : cases) {
        EXPECT_EQ(dos::DosSetFileTime(h, k.date, k.time), -1) << k.name;
        EXPECT_EQ(dos::DosLastError(), dos::kErrInvalidData) << k.name;
    }
    uint16_t date = 0, time = 0;
    EXPECT_EQ(dos::DosGetFileTime(h, &date, &time), 0);
    EXPECT_EQ(date, Date(1990, 5, 6)) << "a refused date changes nothing";
    EXPECT_EQ(dos::DosClose(h), 0);
}

TEST_F(DosFilesTest, HostTimesBefore1980ReadAsItsFirstDay) {
    WriteHostFile(root + "/OLD.TXT", "x");
    // 315532800 is the start of 1980 in UTC as Unix seconds. Going back 400 days lands in November
    // 1978, too far from 1980 for any time zone to matter.
    struct timeval times[2] = {{315532800 - 86400 * 400, 0}, {315532800 - 86400 * 400, 0}};
    ASSERT_EQ(utimes((root + "/OLD.TXT").c_str(), times), 0);
    int h = dos::DosOpen("C:\\OLD.TXT", dos::kOpenRead);
    ASSERT_GE(h, 0);
    uint16_t date = 0, time = 0;
    ASSERT_EQ(dos::DosGetFileTime(h, &date, &time), 0);
    EXPECT_EQ(date, Date(1980, 1, 1));
    EXPECT_EQ(time, 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    dos::FindData area{};
    ASSERT_EQ(dos::DosFindFirst("C:\\OLD.TXT", 0, &area), 0);
    // The directory search must apply the same lower limit as the call on an open handle.
    EXPECT_EQ(area.date, Date(1980, 1, 1));
}

TEST_F(DosFilesTest, ASetDateOutlivesLaterBufferedWrites) {
    dos::DosFile* f = dos::FileOpen("C:\\COPY.TXT", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::FilePuts("data still in the buffer", f), 0);
    // The date is set through the handle under the stream while the text is still unwritten. The
    // later write gives the host file a new time, so the set date has to be kept and win at the
    // close.
    ASSERT_EQ(dos::DosSetFileTime(dos::FileHandle(f), Date(1991, 3, 5), Time(10, 0, 0)), 0);
    EXPECT_EQ(dos::FileClose(f), 0);  // the flush writes after the date was set
    // Opening the file anew reads the date that was stored with it, not one remembered for the old
    // handle.
    int h = dos::DosOpen("C:\\COPY.TXT", dos::kOpenRead);
    uint16_t date = 0, time = 0;
    EXPECT_EQ(dos::DosGetFileTime(h, &date, &time), 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_EQ(date, Date(1991, 3, 5));
    EXPECT_EQ(time, Time(10, 0, 0));
}

}  // namespace
