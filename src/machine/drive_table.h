// The drives of the machine: which letters exist, what each holds (one host
// directory, or a removable drive's set of disks), the shared floppy device
// of A: and B:, the current drive and the current directory of each letter,
// free space, and the resolution of DOS paths to host paths inside a drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace machine::internal {

constexpr int kDriveCount = 26;
// DOS keeps 64 bytes of current directory per drive ("DIR\SUB" without the
// drive and the root backslash must fit with its terminator) and takes paths
// of up to 127 characters.
constexpr unsigned kCurrentDirSize = 64;
constexpr unsigned kDosPathSize = 128;
constexpr unsigned kDosNameSize = 13;  // "NAME.EXT" and its terminator

struct Disk {
    std::string host;     // the host directory as configured
    std::string real;     // its canonical form, the root nothing leaves
    long long freeBytes;  // -1: the host's free space, not tracked
    int serial;           // tells one disk from another for open handles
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
// Inserts disk n (from 1; 0 ejects) into the drive's device.
bool Insert(int drive, int disk);
// Adds a new empty disk (host directory) to a removable drive and inserts it.
int AddDisk(int drive, const std::string& host);
bool SetDoor(int drive, bool open);

// Free bytes of the inserted disk when tracked (-1 when not), and the change
// of a file's size on it.
long long TrackedFree(int drive);
void AdjustFree(int drive, long long delta);

// ---- names and paths ----

// Whether name, already in upper case, is a valid 8.3 name ("NAME.EXT";
// with wildcards, '?' and '*' may stand for characters).
bool ValidDosName(const char* name, bool wildcards);

enum ResolveFlags : unsigned { kResolveWildcards = 1 };

struct ResolvedPath {
    int drive = 0;                    // the letter named (0 = A)
    char dosPath[kDosPathSize] = {};  // "C:\DIR\NAME.EXT", "C:\" for a root
    char name[kDosNameSize] = {};     // the last component, "" for a root
    std::string hostPath;             // the entry (a link's target), or where a new one would go
    std::string entryPath;            // the host entry itself (a link, not its target)
    std::string hostDirectory;        // the host directory that holds it
    bool exists = false;
    bool isDirectory = false;
    bool isRoot = false;
    bool readOnly = false;  // a file without host write bits
    long long size = 0;
    long long modified = 0;
    bool trailingSeparator = false;  // "X:\DIR\" or "X:\"
};

// Resolves a DOS path on the virtual drives. The last component need not
// exist (exists tells); the directories before it must. 0, or -1 with
// kErrPathNotFound (also for a letter that names no drive),
// kErrFileNotFound, kErrAccessDenied (a device name) or kErrNotReady.
int ResolvePath(const char* path, unsigned flags, ResolvedPath* out);

// One visible entry of a host directory, as DOS sees it.
struct VisibleEntry {
    char name[kDosNameSize];
    std::string hostPath;   // a link's target
    std::string entryPath;  // the entry in its host directory
    bool isDirectory;
    bool readOnly;
    long long size;
    long long modified;
};
// The entries of a host directory inside the drive whose root is root that
// DOS can see: valid 8.3 names, not leading out of the root; the first in
// sorted order of names that differ only in case.
void ListVisible(const std::string& hostDirectory, const std::string& root,
                 std::vector<VisibleEntry>* entries);
// The one entry ListVisible would list under name (a valid upper-case 8.3
// name without wildcards), found without looking at the others.
bool FindVisible(const std::string& hostDirectory, const std::string& root, const char* name,
                 VisibleEntry* entry);

}  // namespace machine::internal
