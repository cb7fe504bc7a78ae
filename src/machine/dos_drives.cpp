// The drive services of dos_drives.h: the IOCTL queries, the allocation
// data, free space and the disk reset.
//
// Free space is given as DOS gives it, in 16-bit figures: 512-byte sectors
// and the smallest power-of-two cluster (1 to 64 sectors) under which the
// count fits in 65535; a disk larger than 65535 clusters of 64 sectors reads
// as exactly that, the largest figure DOS can report.
#include "machine/dos_drives.h"

#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/drive_table.h"
#include "machine/fat_volume.h"
#include "machine/host_fs.h"

namespace dos {

using namespace machine::internal;
using machine::DriveKind;

namespace {

constexpr uint16_t kBytesPerSector = 512;
constexpr uint16_t kMaxSectorsPerCluster = 64;
constexpr long long kMaxClusters = 65535;

int DriveIndex(int drive) {
    return drive == 0 ? CurrentDrive() : drive - 1;
}

uint16_t SectorsPerCluster(long long bytes) {
    uint16_t sectors = 1;
    while (sectors < kMaxSectorsPerCluster &&
           bytes / (static_cast<long long>(sectors) * kBytesPerSector) > kMaxClusters) {
        sectors = static_cast<uint16_t>(sectors * 2);
    }
    return sectors;
}

uint16_t Clusters(long long bytes, uint16_t sectorsPerCluster) {
    long long clusters = bytes / (static_cast<long long>(sectorsPerCluster) * kBytesPerSector);
    return static_cast<uint16_t>(clusters > kMaxClusters ? kMaxClusters : clusters);
}

// Free and total bytes of the disk in a ready drive.
bool DiskBytes(int index, long long* freeBytes, long long* totalBytes) {
    Disk* disk = InsertedDisk(index);
    if (disk == nullptr) {
        return false;
    }
    if (disk->freeBytes >= 0) {
        long long configured = DriveAt(DeviceOf(index))->configuredFree;
        *freeBytes = disk->freeBytes;
        *totalBytes = configured > disk->freeBytes ? configured : disk->freeBytes;
        return true;
    }
    return machine::host::FileSystemSpace(disk->real, freeBytes, totalBytes);
}

}  // namespace

int DosIoctlIsRemovable(int drive) {
    int index = DriveIndex(drive);
    Drive* record = DriveAt(index);
    if (record == nullptr) {
        return Fail(kErrInvalidDrive);
    }
    DriveKind kind = DriveAt(DeviceOf(index))->kind;
    if (kind == DriveKind::kRemote) {
        return Fail(kErrInvalidFunction);
    }
    return kind == DriveKind::kRemovable ? 0 : 1;
}

int DosIoctlLogicalDrive(int drive) {
    int index = DriveIndex(drive);
    Drive* record = DriveAt(index);
    if (record == nullptr) {
        return Fail(kErrInvalidDrive);
    }
    if (DriveAt(DeviceOf(index))->kind == DriveKind::kRemote) {
        return Fail(kErrInvalidFunction);
    }
    return SharedFloppy(index) ? ActiveFloppyNumber() : 0;
}

int DosIoctlDeviceAttributes(int drive) {
    int index = DriveIndex(drive);
    Drive* record = DriveAt(index);
    if (record == nullptr) {
        return Fail(kErrInvalidDrive);
    }
    return DriveAt(DeviceOf(index))->kind == DriveKind::kRemote ? int{kDeviceRemote} : 0;
}

unsigned DosDriveAllocation(int drive) {
    int index = DriveIndex(drive);
    if (DriveAt(index) == nullptr || CheckReady(index) != 0) {
        return 0xFF;
    }
    if (machine::fat::Volume* volume = ImageVolume(index)) {
        return volume->Geo().sectorsPerCluster;  // a disk image answers with its own figures
    }
    long long freeBytes = 0;
    long long totalBytes = 0;
    if (!DiskBytes(index, &freeBytes, &totalBytes)) {
        return 0xFF;
    }
    return SectorsPerCluster(totalBytes);
}

int DosGetDiskFree(int drive, DiskFreeSpace* space) {
    int index = DriveIndex(drive);
    if (DriveAt(index) == nullptr) {
        return Fail(kErrInvalidDrive);
    }
    if (CheckReady(index) != 0) {
        return -1;
    }
    if (machine::fat::Volume* volume = ImageVolume(index)) {
        // A disk image's own figures: its sectors and clusters, the free
        // ones counted in its allocation table.
        const machine::fat::Geometry& g = volume->Geo();
        space->sectorsPerCluster = static_cast<uint16_t>(g.sectorsPerCluster);
        space->bytesPerSector = static_cast<uint16_t>(g.bytesPerSector);
        space->availableClusters = static_cast<uint16_t>(volume->FreeClusters());
        space->totalClusters = static_cast<uint16_t>(g.clusterCount);
        return 0;
    }
    long long freeBytes = 0;
    long long totalBytes = 0;
    if (!DiskBytes(index, &freeBytes, &totalBytes)) {
        return Fail(kErrGeneralFailure);
    }
    uint16_t sectors = SectorsPerCluster(totalBytes);
    space->sectorsPerCluster = sectors;
    space->bytesPerSector = kBytesPerSector;
    space->availableClusters = Clusters(freeBytes, sectors);
    space->totalClusters = Clusters(totalBytes, sectors);
    return 0;
}

void DosDiskReset() {
    // Writes go straight to the host, so there is nothing to flush.
}

}  // namespace dos
