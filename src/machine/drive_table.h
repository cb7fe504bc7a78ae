// The drives of the machine: which letters exist, what each holds (one host
// directory, or a removable drive's set of disks), the shared floppy device
// of A: and B:, the current drive and the current directory of each letter,
// free space, and the rules of DOS names (paths are resolved in dos_paths).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace machine::fat {
class Volume;
}

namespace machine::internal {

constexpr int kDriveCount = 26;
// DOS keeps 64 bytes of current directory per drive ("DIR\SUB" without the
// drive and the root backslash must fit with its terminator) and takes paths
// of up to 127 characters.
constexpr unsigned kCurrentDirSize = 64;
constexpr unsigned kDosPathSize = 128;
constexpr unsigned kDosNameSize = 13;  // "NAME.EXT" and its terminator

struct Disk {
    std::string host;     // the host directory (or disk image) as configured
    std::string real;     // its canonical form, the root nothing leaves
    long long freeBytes;  // -1: the host's free space, not tracked
    int serial;           // tells one disk from another for open handles
    std::shared_ptr<fat::Volume> volume;  // a disk image's volume; null for a directory
};

struct Drive {
    bool mapped = false;
    bool phantom = false;  // the second letter of the one floppy device
    DriveKind kind = DriveKind::kFixed;
    std::vector<Disk> disks;
    int inserted = 0;  // disk number from 1, 0 for none
    bool doorOpen = false;
    bool readOnly = false;
    long long configuredFree = -1;
    char currentDir[kCurrentDirSize] = {};
};

// Builds the drive table from a configuration. False with a message.
bool SetupDrives(const Config& config, std::string* error);
void ResetDrives();

// The record of drive index (0 = A), or null when the letter is not mapped.
// A phantom letter's record holds only its current directory; DeviceOf
// gives the record that holds the disks.
Drive* DriveAt(int drive);
int DeviceOf(int drive);
// The disk in the drive's device, or null when none is in (or the door is open).
Disk* InsertedDisk(int drive);
// True for A: and B: when they share one floppy device.
bool SharedFloppy(int drive);
// The drive number (1 or 2) of the active letter of the shared device.
int ActiveFloppyNumber();

int CurrentDrive();
void SetCurrentDrive(int drive);

// Makes the drive's disk reachable: a phantom letter silently becomes the
// active one; no disk raises a critical error (not ready). 0, or -1 with
// kErrInvalidDrive or kErrNotReady.
int CheckReady(int drive);
// A write-protected drive raises a critical error. 0, or -1 (kErrWriteProtect).
int CheckWritable(int drive);
// The volume of the disk image in the drive, or null (a directory, or no
// disk).
fat::Volume* ImageVolume(int drive);
// Inserts disk n (from 1; 0 ejects) into the drive's device.
bool Insert(int drive, int disk);
// Adds a new empty disk (host directory) to a removable drive and inserts it.
int AddDisk(int drive, const std::string& host);
bool SetDoor(int drive, bool open);

// Free bytes of the inserted disk when tracked (-1 when not), and the change
// of a file's size on it.
long long TrackedFree(int drive);
void AdjustFree(int drive, long long delta);

// ---- names ----

// A letter as DOS compares names: a to z in upper case, all else as it is.
char DosUpper(char c);
// Whether name, already in upper case, is a valid 8.3 name (dos_names.h;
// with wildcards, '?' and '*' may stand for characters).
bool ValidDosName(const char* name, bool wildcards);
// Whether name (upper case) is a DOS device's, with or without an extension.
bool IsDeviceName(const char* name);

}  // namespace machine::internal
