// Drive services: the IOCTL queries, drive allocation data, free space and
// the disk reset. Drive numbers are 1 for A: to 26 for Z:, 0 the default
// drive, as in INT 21h.
#pragma once

#include <cstdint>

namespace dos {

// IOCTL 4408h: 0 removable, 1 fixed, -1 (kErrInvalidDrive) no such drive.
// A remote drive fails with kErrInvalidFunction, as DOS answers for it.
[[nodiscard]] int DosIoctlIsRemovable(int drive);
// IOCTL 440Eh: 0 when the drive has one letter of its own; for a floppy
// device shared by A: and B: the drive number (1 or 2) of the letter that
// is active now. -1 for no such drive (kErrInvalidDrive) or a remote one
// (kErrInvalidFunction). Using the inactive letter of a shared device makes
// it the active one without a prompt (DOS would ask for its diskette).
[[nodiscard]] int DosIoctlLogicalDrive(int drive);
// IOCTL 4409h: the device attribute word (bit 12, 0x1000: remote), or -1.
[[nodiscard]] int DosIoctlDeviceAttributes(int drive);
enum : unsigned { kDeviceRemote = 0x1000 };

// INT 21h 1Ch: sectors per cluster, or 0xFF when there is no such drive.
// A drive that is not ready also answers 0xFF, after a critical error.
[[nodiscard]] unsigned DosDriveAllocation(int drive);

struct DiskFreeSpace {
    uint16_t sectorsPerCluster;
    uint16_t availableClusters;
    uint16_t bytesPerSector;
    uint16_t totalClusters;
};
// INT 21h 36h. 0 and the figures (16-bit, as DOS gives them: 512-byte
// sectors, the smallest cluster of 1 to 64 sectors whose count fits, and a
// large disk reads as 65535 clusters of 64 sectors, the largest figure DOS
// can report), or -1. A drive given a size reports what is left of it.
[[nodiscard]] int DosGetDiskFree(int drive, DiskFreeSpace* space);

// INT 21h 0Dh: flushes the machine's buffers.
void DosDiskReset();

}  // namespace dos
