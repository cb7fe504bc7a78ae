// The removable and fixed drive lists (see drives.h).
#include "copy/drives.h"

#include "platform/dos_drives.h"

DriveList RemovableDrives = {0, ""};
DriveList FixedDrives = {0, ""};

namespace {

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

void ScanDrives(bool excludeRemote) {
    Clear(&RemovableDrives);
    for (int drive = 1; drive <= kDriveLetterCount; drive++) {
        if (dos::DosIoctlIsRemovable(drive) != 0)
            continue;
        // A device shared by two letters answers with its active letter; the
        // other letter is a phantom and is left out.
        int owner = dos::DosIoctlLogicalDrive(drive);
        if (owner == -1 || owner == 0 || owner == drive)
            Add(&RemovableDrives, drive);
    }
    Clear(&FixedDrives);
    for (int drive = 3; drive <= kDriveLetterCount; drive++) {
        if (dos::DosDriveAllocation(drive) == kNoSuchDrive)
            continue;
        if (excludeRemote) {
            int attributes = dos::DosIoctlDeviceAttributes(drive);
            if (attributes != -1 && (static_cast<unsigned>(attributes) & dos::kDeviceRemote) != 0) {
                continue;
            }
        }
        Add(&FixedDrives, drive);
    }
}
