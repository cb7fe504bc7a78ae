// The one failure dialog of the file operations: the error screen of the
// kind, the menu that the kind and the file's vitality select, and the
// fixed meaning of the chosen item's position. Keeps nothing between calls.
#pragma once

#include <cstdint>

enum CopyErrorKind : int16_t {
    kCopyErrorRead = 0,       // READERR, drive of SourcePath
    kCopyErrorWrite = 1,      // WRITEERR, drive of DestPath
    kCopyErrorCreate = 2,     // CREATEERR
    kCopyErrorRename = 3,     // RENAMEERR
    kCopyErrorCreateDir = 4,  // CREATEDIRERR
    kCopyErrorReadOnly = 5,   // READONLYERR with READONLYERRM
    kCopyErrorTimeStamp = 6,  // TIMESTAMPERR with TIMESTAMPM
};

// The positions every caller reads. For kinds 0 to 5 position 0 is retry and
// anything else gives up; for kind 6 position 0 keeps the newer destination
// and anything else replaces it.
constexpr int16_t kCopyErrorRetry = 0;
constexpr int16_t kCopyErrorKeepNewer = 0;

// Shows the screen of kind (with NONVITAL over it for a non-vital file of
// kinds 0 to 4), sets DRIVE to the drive it concerns and runs the menu in the
// screen's input box. Returns the chosen position; a choice that leaves
// setup (position 1 of RETRY, position 2 of any menu) does not return.
int16_t CopyError(int16_t kind, bool nonVital);
// The same dialog about a file on another drive than SourcePath's or
// DestPath's (a copy from the Lumen directory, a backup): DRIVE shows
// driveLetter, the drive of the file concerned.
int16_t CopyErrorOnDrive(int16_t kind, bool nonVital, char driveLetter);
