// Drives: removable drives and their disks, one or two floppy devices and
// the phantom B:, the IOCTL answers, allocation data, free space (reported
// in 16-bit figures and enforced as a short write) and critical errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_drives.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

// Handlers are free functions that get nothing but the error, so what they saw is kept in this one
// list. It lives as long as the process and is shared by the tests; the fixture's SetUp empties
// it.
std::vector<dos::CriticalErrorInfo>& Seen() {
    static std::vector<dos::CriticalErrorInfo> seen;
    return seen;
}

// Keeps a copy of the error and answers fail, so the DOS call that raised it returns with its own
// failure value. Tests count the entries to learn how many critical errors a series of calls
// raised.
int FailingHandler(const dos::CriticalErrorInfo& info) {
    Seen().push_back(info);
    return dos::kCriticalFail;
}

// Gives each test a directory for C: and two disks whose single files have different names, so
// finding ONE.TXT or TWO.TXT tells which disk a letter reaches. Each file is one byte long, which
// the read tests rely on.
class DrivesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The list outlives a test, so without this the expected sizes (1, 2, 3 and 5) would
        // include errors left by an earlier one.
        Seen().clear();
        c = temp.Dir("c");
        disk1 = temp.Dir("disk1");
        disk2 = temp.Dir("disk2");
        WriteHostFile(disk1 + "/ONE.TXT", "1");
        WriteHostFile(disk2 + "/TWO.TXT", "2");
    }
    TempDir temp;
    std::string c, disk1, disk2;
};

// The IOCTL calls number drives from 1, so N: is 'N' - 'A' + 1 = 14. Only A:, C: and N: are
// configured; 2 is the phantom B: and 4 is a letter with nothing behind it.
TEST_F(DrivesTest, IoctlAnswersWithOneFloppyDevice) {
    machine::DriveSpec net = Fixed('N', temp.Dir("net"));
    net.kind = machine::DriveKind::kRemote;
    BootDrives({Removable('A', {disk1}), Fixed('C', c), net});
    // In these columns -1 is a failed call. For removable, 0 means removable and 1 fixed; for
    // logical, 0 means the drive has a single letter, and any other number is the letter now
    // active, so A: and B: both answer 1.
    struct Case {
        int drive;
        int removable;
        int logical;
        int attributes;
    } cases[] = {
        {1, 0, 1, 0},          // A: the active letter of the one device
        {2, 0, 1, 0},          // B: the same device, not active
        {3, 1, 0, 0},          // C: fixed
        {4, -1, -1, -1},       // D: no such drive
        {14, -1, -1, 0x1000},  // N: remote
    };
    for (const Case& k : cases) {
        EXPECT_EQ(dos::DosIoctlIsRemovable(k.drive), k.removable) << k.drive;
        EXPECT_EQ(dos::DosIoctlLogicalDrive(k.drive), k.logical) << k.drive;
        EXPECT_EQ(dos::DosIoctlDeviceAttributes(k.drive), k.attributes) << k.drive;
    }
    // Asked again because the loop's later calls for N: come after this failure; the last error
    // has to be read straight after the call it belongs to.
    EXPECT_EQ(dos::DosIoctlIsRemovable(14), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrInvalidFunction);
    // 0xFF is the failure value of the allocation call, returned here for the missing D: and not
    // for C:.
    EXPECT_EQ(dos::DosDriveAllocation(4), 0xFFu);
    EXPECT_NE(dos::DosDriveAllocation(3), 0xFFu);
}

// With one device, using a path through a letter is what makes that letter active: opening on B:
// turns both logical answers to 2, and opening on A: turns them back to 1.
TEST_F(DrivesTest, PhantomBSharesTheDiskAndBecomesActive) {
    BootDrives({Removable('A', {disk1}), Fixed('C', c)});
    int h = dos::DosOpen("B:\\ONE.TXT", dos::kOpenRead);
    ASSERT_GE(h, 0) << "B: reads the disk in the one device";
    EXPECT_EQ(dos::DosClose(h), 0);
    // The machine never asks for the other letter's diskette: B: is now
    // the active letter and no critical error was raised.
    EXPECT_EQ(dos::DosIoctlLogicalDrive(1), 2);
    EXPECT_EQ(dos::DosIoctlLogicalDrive(2), 2);
    EXPECT_EQ(machine::CriticalErrorCount(), 0);
    // The handle variable is used again, which is sound only because the first handle was closed
    // above.
    ASSERT_GE(h = dos::DosOpen("A:\\ONE.TXT", dos::kOpenRead), 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_EQ(dos::DosIoctlLogicalDrive(2), 1);
}

// The second argument of 2 configures two devices. Each letter then has its own disk, and the
// logical answer is 0 for both because no letter is shared.
TEST_F(DrivesTest, TwoFloppyDevicesAreSeparate) {
    BootDrives({Removable('A', {disk1}), Removable('B', {disk2})}, 2);
    EXPECT_EQ(dos::DosIoctlLogicalDrive(1), 0);
    EXPECT_EQ(dos::DosIoctlLogicalDrive(2), 0);
    EXPECT_EQ(dos::DosAccess("A:\\ONE.TXT", 0), 0);
    EXPECT_EQ(dos::DosAccess("B:\\TWO.TXT", 0), 0);
    // Tells separate devices from a phantom B:, which would have found A:'s file here.
    EXPECT_EQ(dos::DosAccess("B:\\ONE.TXT", 0), -1);
    // Without two devices, only one letter may be mapped.
    machine::Config config;
    config.drives = {Removable('A', {disk1}), Removable('B', {disk2})};
    std::string error;
    // Boot is called directly because a refusal is the expected result, and it must come with a
    // text that says why.
    EXPECT_FALSE(machine::Boot(config, &error));
    EXPECT_FALSE(error.empty());
}

// A: is given a stack of two disks, numbered from 1, with the first one in at boot. The handle
// opened on disk 1 is kept across the change to see that it doesn't read from disk 2.
TEST_F(DrivesTest, DisksChangeAndHandlesNotice) {
    BootDrives({Removable('A', {disk1, disk2}), Fixed('C', c)});
    EXPECT_EQ(machine::DriveHostDirectory('A'), disk1);
    int h = dos::DosOpen("A:\\ONE.TXT", dos::kOpenRead);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(machine::InsertDisk('A', 2));
    EXPECT_EQ(machine::InsertedDiskNumber('A'), 2);
    EXPECT_EQ(dos::DosAccess("A:\\TWO.TXT", 0), 0);
    EXPECT_EQ(dos::DosAccess("A:\\ONE.TXT", 0), -1);
    char byte;
    EXPECT_EQ(dos::DosRead(h, &byte, 1), -1) << "the disk it was opened on is gone";
    EXPECT_EQ(dos::DosLastError(), dos::kErrNotReady);
    // Closing works although the disk is gone, so a program can still give its handle back.
    EXPECT_EQ(dos::DosClose(h), 0);
    // The stack holds two disks, so number 3 is refused and disk 2 stays in, as the later accesses
    // to TWO.TXT need.
    EXPECT_FALSE(machine::InsertDisk('A', 3));
    EXPECT_FALSE(machine::InsertDisk('C', 1)) << "a fixed drive has no disks to change";
    ASSERT_TRUE(machine::SetDoorOpen('A', true));
    EXPECT_TRUE(machine::DoorOpen('A'));
    EXPECT_TRUE(machine::DoorOpen('B')) << "the one device's door";
    // An open door leaves the drive with no host directory at all, and access fails as not ready
    // rather than as a missing file.
    EXPECT_EQ(machine::DriveHostDirectory('A'), "");
    EXPECT_EQ(dos::DosAccess("A:\\TWO.TXT", 0), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrNotReady);
    ASSERT_TRUE(machine::SetDoorOpen('A', false));
    EXPECT_FALSE(machine::DoorOpen('A'));
    // Closing the door brings back the disk that was in before, number 2; the door alone doesn't
    // eject it.
    EXPECT_EQ(dos::DosAccess("A:\\TWO.TXT", 0), 0);
    // Putting a disk in closes the door.
    ASSERT_TRUE(machine::SetDoorOpen('A', true));
    // Disk 1 goes in while the door is open, and no call to close the door follows.
    ASSERT_TRUE(machine::InsertDisk('A', 1));
    EXPECT_FALSE(machine::DoorOpen('A'));
    EXPECT_FALSE(machine::DoorOpen('C'));
    EXPECT_FALSE(machine::DoorOpen('Q')) << "no such drive";
}

// The 0 after the disk list boots A: with nothing inserted. Three calls then need the disk and
// raise one error each (open, search, allocation), while the IOCTL call raises none.
TEST_F(DrivesTest, EmptyFloppyRaisesACriticalError) {
    BootDrives({Removable('A', {disk1}, 0), Fixed('C', c)});
    // Both streams are caught before the first failing call, so that the comparison with empty
    // strings below covers anything printed by the machine while a handler is installed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dos::DosSetCriticalErrorVector(FailingHandler);
    EXPECT_TRUE(machine::CriticalErrorHandlerInstalled());
    EXPECT_EQ(dos::DosOpen("A:\\ONE.TXT", dos::kOpenRead), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrNotReady);
    // An assertion that stops the test, since the lines below index the first entry.
    ASSERT_EQ(Seen().size(), 1u);
    // Bit 7 of ah clear marks a disk error and bit 0 clear marks a read. The drive number here
    // counts from 0 for A:, unlike the IOCTL calls, where A: is 1.
    EXPECT_EQ(Seen()[0].ah & 0x80, 0) << "a disk error";
    EXPECT_EQ(Seen()[0].ah & 0x01, 0) << "while reading";
    EXPECT_EQ(Seen()[0].drive, 0);
    // The handler gets a device error code with its own numbering, not the value DosLastError
    // returns.
    EXPECT_EQ(Seen()[0].errorCode, 2) << "not ready";
    // The drive probe's search of the root fails the same way.
    EXPECT_EQ(dos::DosFindFirst("A:\\", 0, nullptr), -1);
    EXPECT_EQ(Seen().size(), 2u);
    EXPECT_EQ(dos::DosDriveAllocation(1), 0xFFu);
    // The machine keeps its own count beside the handler's list; the third error is the allocation
    // call's.
    EXPECT_EQ(machine::CriticalErrorCount(), 3);
    // IOCTL answers need no disk.
    EXPECT_EQ(dos::DosIoctlIsRemovable(1), 0);
    EXPECT_EQ(Seen().size(), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A formatted (empty) disk is ready: the search raises nothing.
    ASSERT_TRUE(machine::InsertDisk('A', 1));
    // The search returns -1 with the disk in as well, so the return value can't tell the two cases
    // apart. The list staying at 3 does.
    EXPECT_EQ(dos::DosFindFirst("A:\\", 0, nullptr), -1);
    EXPECT_EQ(Seen().size(), 3u);
}

// Without a handler the error is still counted, once, and the call fails with the same not-ready
// code as when a handler answers fail.
TEST_F(DrivesTest, WithoutAHandlerTheCallJustFails) {
    BootDrives({Removable('A', {disk1}, 0), Fixed('C', c)});
    EXPECT_FALSE(machine::CriticalErrorHandlerInstalled());
    EXPECT_EQ(dos::DosCreate("A:\\X.TXT", 0), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrNotReady);
    EXPECT_EQ(machine::CriticalErrorCount(), 1);
}

int retries = 0;
// Puts the disk in before it answers retry. Without that step the repeated attempt would find the
// drive as empty as before.
int InsertingHandler(const dos::CriticalErrorInfo&) {
    ++retries;
    machine::InsertDisk('A', 1);  // as if the user put the disk in
    return dos::kCriticalRetry;
}

TEST_F(DrivesTest, RetryTestsTheDriveAgain) {
    BootDrives({Removable('A', {disk1}, 0), Fixed('C', c)});
    // The counter is a global that keeps its value between tests in one process, so it starts
    // again here.
    retries = 0;
    dos::DosSetCriticalErrorVector(InsertingHandler);
    // The caller sees plain success: the error, the insertion and the second attempt all happen
    // inside this one call.
    EXPECT_EQ(dos::DosAccess("A:\\ONE.TXT", 0), 0);
    EXPECT_EQ(retries, 1);
}

// Five calls try to change the disk and raise one error each: create, delete, rename, make
// directory and write. The open and the read raise none, hence the 5 entries at the end.
TEST_F(DrivesTest, WriteProtectedDisk) {
    machine::DriveSpec floppy = Removable('A', {disk1});
    floppy.readOnly = true;
    BootDrives({floppy, Fixed('C', c)});
    testing::internal::CaptureStdout();
    dos::DosSetCriticalErrorVector(FailingHandler);
    EXPECT_EQ(dos::DosCreate("A:\\NEW.TXT", 0), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrWriteProtect);
    ASSERT_EQ(Seen().size(), 1u);
    // Bit 0 of ah is set this time, which tells the handler that a write failed.
    EXPECT_EQ(Seen()[0].ah & 0x01, 1) << "while writing";
    EXPECT_EQ(Seen()[0].errorCode, 0) << "write-protected";
    EXPECT_FALSE(HostExists(disk1 + "/NEW.TXT"));
    EXPECT_EQ(dos::DosDelete("A:\\ONE.TXT"), -1);
    EXPECT_EQ(dos::DosRename("A:\\ONE.TXT", "A:\\UNO.TXT"), -1);
    EXPECT_EQ(dos::DosMakeDir("A:\\DIR"), -1);
    int h = dos::DosOpen("A:\\ONE.TXT", dos::kOpenReadWrite);
    ASSERT_GE(h, 0) << "opening writes nothing yet";
    EXPECT_EQ(dos::DosWrite(h, "x", 1), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrWriteProtect);
    char byte = 0;
    // The file holds one byte, so getting it here also shows that the refused write didn't move
    // the handle's place.
    EXPECT_EQ(dos::DosRead(h, &byte, 1), 1) << "reading still works";
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_EQ(Seen().size(), 5u);
    EXPECT_EQ(ReadHostFile(disk1 + "/ONE.TXT"), "1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The 5220 free bytes are reported in whole clusters of 512, so 10 of them with 100 bytes left
// over, but writes are limited by the byte.
TEST_F(DrivesTest, FreeSpaceIsReportedAndEnforced) {
    machine::DriveSpec d = Fixed('D', temp.Dir("d"));
    d.freeBytes = 10 * 512 + 100;
    BootDrives({Fixed('C', c), d});
    dos::DiskFreeSpace space{};
    ASSERT_EQ(dos::DosGetDiskFree(4, &space), 0);
    EXPECT_EQ(space.bytesPerSector, 512);
    EXPECT_EQ(space.sectorsPerCluster, 1);
    EXPECT_EQ(space.availableClusters, 10);

    int h = dos::DosCreate("D:\\BIG.BIN", 0);
    ASSERT_GE(h, 0);
    std::string block(4000, 'x');
    EXPECT_EQ(dos::DosWrite(h, block.data(), 4000), 4000);
    // The first write left 5220 - 4000 = 1220 bytes, and that is what this one returns. The last
    // error is set even though part of the data was written.
    EXPECT_EQ(dos::DosWrite(h, block.data(), 4000), 10 * 512 + 100 - 4000) << "a short write";
    EXPECT_EQ(dos::DosLastError(), dos::kErrDiskFull);
    EXPECT_EQ(dos::DosWrite(h, block.data(), 1), 0);
    ASSERT_EQ(dos::DosGetDiskFree(4, &space), 0);
    EXPECT_EQ(space.availableClusters, 0);
    // Overwriting inside the file takes no space.
    EXPECT_EQ(dos::DosSeek(h, 0, dos::kSeekSet), 0);
    EXPECT_EQ(dos::DosWrite(h, block.data(), 1000), 1000);
    // Cutting the file and deleting it give the space back.
    EXPECT_EQ(dos::DosChangeSize(h, 4000 - 1024), 0);
    ASSERT_EQ(dos::DosGetDiskFree(4, &space), 0);
    EXPECT_EQ(space.availableClusters, (10 * 512 + 100 - (4000 - 1024)) / 512);
    // Growing is all or nothing: a size that doesn't fit fails with -1, where a write would have
    // stored what fits.
    EXPECT_EQ(dos::DosChangeSize(h, 100000), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrDiskFull);
    EXPECT_EQ(dos::DosClose(h), 0);
    ASSERT_EQ(dos::DosDelete("D:\\BIG.BIN"), 0);
    ASSERT_EQ(dos::DosGetDiskFree(4, &space), 0);
    EXPECT_EQ(space.availableClusters, 10);
}

TEST_F(DrivesTest, AWriteBeyondTheFreeSpaceAfterASeekTakesNothing) {
    machine::DriveSpec d = Fixed('D', temp.Dir("d"));
    d.freeBytes = 1000;
    BootDrives({Fixed('C', c), d});
    int h = dos::DosCreate("D:\\GAP.BIN", 0);
    ASSERT_GE(h, 0);
    // The gap before the data alone is more than the disk holds.
    ASSERT_EQ(dos::DosSeek(h, 2000, dos::kSeekSet), 2000);
    EXPECT_EQ(dos::DosWrite(h, "abc", 3), 0);
    EXPECT_EQ(dos::DosLastError(), dos::kErrDiskFull);
    EXPECT_EQ(dos::DosFileLength(h), 0);
    dos::DiskFreeSpace space{};
    ASSERT_EQ(dos::DosGetDiskFree(4, &space), 0);
    EXPECT_EQ(space.availableClusters, 1000 / 512) << "the failed write took no space";
    // The space is still there for a write that fits.
    ASSERT_EQ(dos::DosSeek(h, 0, dos::kSeekSet), 0);
    std::string data(1000, 'x');
    // Uses the free space to the last byte, which would come up short if the failed write had been
    // charged for anything.
    EXPECT_EQ(dos::DosWrite(h, data.data(), 1000), 1000);
    EXPECT_EQ(dos::DosClose(h), 0);
}

// Two handles on one file: what one writes, cuts or truncates is seen in
// the length, the end and the free space through the other, on a disk whose
// free space the machine keeps and on one whose free space the host reports.
TEST_F(DrivesTest, TwoHandlesOnOneFileSeeEachOthersLength) {
    for (long long free : {-1LL, 1000LL}) {
        machine::DriveSpec d = Fixed('D', temp.Dir("d"));
        d.freeBytes = free;
        BootDrives({Fixed('C', c), d});
        const std::string name = free < 0 ? "host's free space" : "free space kept";
        int a = dos::DosCreate("D:\\SHARED.BIN", 0);
        ASSERT_GE(a, 0) << name;
        // Opened rather than created, because creating over the file would cut it to nothing, as
        // the third handle does below.
        int b = dos::DosOpen("D:\\SHARED.BIN", dos::kOpenReadWrite);
        ASSERT_GE(b, 0) << name;
        EXPECT_EQ(dos::DosWrite(a, "0123456789", 10), 10) << name;
        EXPECT_EQ(dos::DosFileLength(b), 10) << name;
        EXPECT_EQ(dos::DosSeek(b, 0, dos::kSeekEnd), 10) << name;
        EXPECT_EQ(dos::DosWrite(b, "abcde", 5), 5) << name;
        EXPECT_EQ(dos::DosFileLength(a), 15) << name;
        // Handle a wrote bytes 0 to 9 and stays at 10, although b has since taken the length to
        // 15.
        EXPECT_EQ(dos::DosTell(a), 10) << name << ": a's place is its own";
        // Writing over what b added takes no space twice.
        EXPECT_EQ(dos::DosWrite(a, "ABCDE", 5), 5) << name;
        EXPECT_EQ(dos::DosFileLength(b), 15) << name;
        if (free >= 0) {
            dos::DiskFreeSpace space{};
            ASSERT_EQ(dos::DosGetDiskFree(4, &space), 0);
            EXPECT_EQ(space.availableClusters, (1000 - 15) / 512) << name;
            std::string rest(1000, 'x');
            // b stands at 15 and 985 bytes are free, so the file ends at exactly 1000. Had a's
            // overwrite been charged again, only 980 would fit.
            EXPECT_EQ(dos::DosWrite(b, rest.data(), 1000), 1000 - 15) << name << ": a short write";
            EXPECT_EQ(dos::DosFileLength(a), 1000) << name;
        }
        EXPECT_EQ(dos::DosChangeSize(b, 4), 0) << name;
        EXPECT_EQ(dos::DosFileLength(a), 4) << name;
        EXPECT_EQ(dos::DosSeek(a, 0, dos::kSeekEnd), 4) << name;
        // A new handle made over the file cuts it to nothing for both.
        int n = dos::DosCreate("D:\\SHARED.BIN", 0);
        ASSERT_GE(n, 0) << name;
        EXPECT_EQ(dos::DosFileLength(a), 0) << name;
        EXPECT_EQ(dos::DosFileLength(b), 0) << name;
        if (free >= 0) {
            dos::DiskFreeSpace space{};
            ASSERT_EQ(dos::DosGetDiskFree(4, &space), 0);
            EXPECT_EQ(space.availableClusters, 1000 / 512) << name;
            // Handle a still stands at 4 from its last seek. Without going back to 0, the write
            // would leave a gap and make the length 7 instead of 3.
            EXPECT_EQ(dos::DosSeek(a, 0, dos::kSeekSet), 0) << name;
            EXPECT_EQ(dos::DosWrite(a, "xyz", 3), 3) << name;
            EXPECT_EQ(dos::DosFileLength(n), 3) << name;
        }
        EXPECT_EQ(dos::DosClose(n), 0);
        EXPECT_EQ(dos::DosClose(b), 0);
        EXPECT_EQ(dos::DosClose(a), 0);
    }
}

TEST_F(DrivesTest, LargeDisksReadAsTheLargestFigure) {
    // The cluster is the smallest power of two of sectors, up to 64, that brings the count within
    // 16 bits: 65536 sectors don't fit at 1, so they become 32768 clusters of 2. 40 GiB is 1310720
    // clusters of 64 sectors, cut to 65535; wrapped to 16 bits it would read as 0.
    struct Case {
        long long bytes;
        uint16_t sectors;
        uint16_t clusters;
    } cases[] = {
        {3145728, 1, 6144},
        {65535LL * 512, 1, 65535},
        {65536LL * 512, 2, 32768},
        {65535LL * 64 * 512, 64, 65535},
        {40LL * 1024 * 1024 * 1024, 64, 65535},  // never a wrapped small figure
    };
    for (const Case& k : cases) {
        machine::DriveSpec d = Fixed('D', temp.Dir("d"));
        d.freeBytes = k.bytes;
        BootDrives({d});
        dos::DiskFreeSpace space{};
        ASSERT_EQ(dos::DosGetDiskFree(4, &space), 0) << k.bytes;
        EXPECT_EQ(space.sectorsPerCluster, k.sectors) << k.bytes;
        EXPECT_EQ(space.availableClusters, k.clusters) << k.bytes;
        EXPECT_EQ(space.bytesPerSector, 512) << k.bytes;
    }
    // The host's own disk, whatever its size, gives figures that multiply
    // out within DOS's range.
    BootDrives({Fixed('C', c)});
    dos::DiskFreeSpace space{};
    // Drive 0 asks for the current drive, and C: is the only one configured. The host's size isn't
    // known here, so only the bounds are tested: 65535 clusters of 64 sectors of 512 bytes stay
    // below 2 GiB.
    ASSERT_EQ(dos::DosGetDiskFree(0, &space), 0);
    EXPECT_LE(space.sectorsPerCluster, 64);
    EXPECT_LE(space.availableClusters, space.totalClusters);
}

}  // namespace
