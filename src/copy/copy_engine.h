// The copy engine: one file from a source directory to a destination
// directory, expanded on the way when it is stored packed, with the row
// flags' rules for an existing destination, every failure put to the user
// through the copy error dialog, and the same-drive mode in which every
// buffer-load costs a swap of the source and destination disks. Owns the
// progress screen it fetches once.
#pragma once

#include <cstdint>

#include "copy/copy_flags.h"

// The destination disk of the same-drive mode is ddisks disk 1.
constexpr int kSameDriveDestDisk = 1;

// Copies sourceDirectory + sourceName (found under its packed name first)
// to destinationDirectory + destinationName under flags (CopyFlagBits).
// Always 1: every outcome, the user's giving up included, is handled here.
// A file given up is never left half made: one this call created is deleted
// again, an appended one is cut back to its old length. A destination name
// that JoinDestinationName refuses ends with "Bad full path '%SECTION'."
// (exit code 30). Source failures are read errors naming the source's drive
// (a failed read, a broken container, a stream that cannot be decoded);
// writes, a failed close included, are write errors of the destination's.
int CopyOneFile(const char* sourceDirectory, const char* sourceName,
                const char* destinationDirectory, const char* destinationName, int16_t flags);

// 1 when the destination's DOS date and time are later than the source's
// (equal stamps are not); 0 also when either cannot be read.
[[nodiscard]] int DestIsNewer(int source, int destination);

// True when the source directory's drive is the destination's drive and that
// drive is removable: the disks are then swapped for every buffer-load.
bool SameDriveMode(const char* sourceDirectory, const char* destinationDirectory);

// Joins destinationDirectory and name into out (kPathBufferSize bytes): a
// leading '\' of name joins as one separator, and a ".." component takes
// back the component of name before it (SUB\..\G.TXT joins as G.TXT). A
// name that leaves the directory (a ".." with nothing of name before it),
// ends in ".." without a '\' (SUB\..\ is the directory itself), holds a
// ':', or a result too long for the buffer, ends with
// "Bad full path '%SECTION'." (exit code 30) showing name. 1 when joined.
int JoinDestinationName(char* out, const char* destinationDirectory, const char* name);

// Setup is ending while CopyOneFile runs (the closing sequence calls this):
// the file under way is given up as the engine gives a file up, without
// asking for a disk; one on a destination disk that is out stays. Nothing
// when no file is under way.
void AbandonFileInProgress();

// Forgets the progress screen and the file under way, as at program load.
void ResetCopyEngine();
