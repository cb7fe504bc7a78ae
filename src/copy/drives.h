// The drive classification: which drives are removable and which are fixed,
// as DOS answers the IOCTL and allocation queries.
#pragma once

#include <cstdint>

constexpr int kDriveLetterCount = 26;

// A count and the zero-terminated letters in alphabetical order.
struct DriveList {
    int16_t count;
    char letters[kDriveLetterCount + 1];
};

extern DriveList RemovableDrives;
extern DriveList FixedDrives;

// Fills both lists; remote drives are left out of FixedDrives when
// excludeRemote is set. The phantom second letter of a single floppy device
// is not listed.
void ScanDrives(bool excludeRemote);
