// The drive classification: which drives are removable and which are fixed,
// as DOS answers the IOCTL and allocation queries, and the probe that tells
// whether a drive responds. Owns both lists and the probe's transfer area.
#pragma once

#include <cstdint>

constexpr int kDriveLetterCount = 26;

// A count and the zero-terminated letters in alphabetical order.
struct DriveList {
    int16_t count;
    char letters[kDriveLetterCount + 1];
};

// Read-only views of the lists ScanDrives fills.
extern const DriveList& RemovableDrives;
extern const DriveList& FixedDrives;

// Fills both lists; remote drives are left out of FixedDrives when
// excludeRemote is set. The phantom second letter of a single floppy device
// is not listed.
void ScanDrives(bool excludeRemote);

// True when letter is in RemovableDrives.
bool DriveIsRemovable(char letter);

// True when a search of the drive's root, in the probe's own transfer area,
// raised no critical error: an empty or freshly formatted disk is ready; an
// open door, a missing or unreadable disk is not. Needs the program's
// critical-error handler installed.
bool DiskReady(char letter);

// Both lists empty and the probe's area unused, as at program load.
void ResetDrives();
