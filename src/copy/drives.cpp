// The removable and fixed drive lists and the drive probe (see drives.h).
#include "copy/drives.h"

#include "console/keyboard.h"
#include "machine/dos_drives.h"
#include "machine/dos_files.h"

namespace {

struct DrivesState {
    DriveList removable;
    DriveList fixed;
    // The probe searches in an area of its own, so it never disturbs a
    // search in the shared area.
    dos::FindData probeArea;
};
constexpr DrivesState kDrivesInitial = {{0, ""}, {0, ""}, {}};
DrivesState drives = kDrivesInitial;

constexpr unsigned kNoSuchDrive = 0xFF;

void Clear(DriveList* list) {
    list->count = 0;
    list->letters[0] = '\0';
}

// Drives are visited in increasing order, so the letters stay sorted.
void Add(DriveList* list, int drive) {
    if (list->count >= kDriveLetterCount)
        return;
    list->letters[list->count] = static_cast<char>('A' + drive - 1);
    list->count++;
    list->letters[list->count] = '\0';
}

}  // namespace

const DriveList& RemovableDrives = drives.removable;
const DriveList& FixedDrives = drives.fixed;

void ScanDrives(bool excludeRemote) {
    Clear(&drives.removable);
    for (int drive = 1; drive <= kDriveLetterCount; drive++) {
        if (dos::DosIoctlIsRemovable(drive) != 0)
            continue;
        // A device shared by two letters answers with its active letter; the
        // other letter is a phantom and is left out.
        int owner = dos::DosIoctlLogicalDrive(drive);
        if (owner == -1 || owner == 0 || owner == drive)
            Add(&drives.removable, drive);
    }
    Clear(&drives.fixed);
    for (int drive = 3; drive <= kDriveLetterCount; drive++) {
        if (dos::DosDriveAllocation(drive) == kNoSuchDrive)
            continue;
        if (excludeRemote) {
            int attributes = dos::DosIoctlDeviceAttributes(drive);
            if (attributes != -1 && (static_cast<unsigned>(attributes) & dos::kDeviceRemote) != 0) {
                continue;
            }
        }
        Add(&drives.fixed, drive);
    }
}

bool DriveIsRemovable(char letter) {
    for (int i = 0; i < RemovableDrives.count; i++) {
        if (RemovableDrives.letters[i] == letter)
            return true;
    }
    return false;
}

bool DiskReady(char letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    ClearCriticalErrorSeen();
    (void)dos::DosFindFirst(root, 0, &drives.probeArea);  // what it finds does not matter
    return CriticalErrorSeen == 0;
}

void ResetDrives() {
    drives = kDrivesInitial;
}
