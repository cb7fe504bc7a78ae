// The drive table (see drive_table.h); the rules of DOS names it hands on
// to path resolution and the host file layer are dos_names.h's.
#include "machine/drive_table.h"

#include <cstring>

#include "machine/critical_error.h"
#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/dos_names.h"
#include "machine/host_fs.h"
#include "machine/image_drive.h"
#include "machine/listing_cache.h"

namespace machine::internal {

namespace {

// Keeps one table of 26 letters and answers from it which disk a letter reaches now. SetupDrives
// fills it, calling AddHostDisk for each disk; Insert, AddDisk and SetDoor change it afterwards.
// Lookups go from the letter through DeviceOf to the record that holds the disks, because A: and
// B: may be one device, while each letter's current directory stays in its own record. CheckReady
// and CheckWritable look again after a critical error is answered with a retry.
constexpr int kMaxRetries = 8;  // a handler that keeps asking to retry

struct DriveTableState {
    Drive drives[kDriveCount];
    int current = 2;
    bool shared = false;  // A: and B: share one floppy device
    int device = 0;       // the letter that holds the shared device's disks
    int active = 0;       // the letter the shared device answers as now
    int nextSerial = 1;
};
DriveTableState table;

// Matches by device, not by letter: with A: and B: shared on device 0, this clears the directories
// of both, since neither path need exist on the new disk.
void ResetCurrentDirs(int device) {
    for (int i = 0; i < kDriveCount; ++i) {
        if (table.drives[i].mapped && DeviceOf(i) == device) {
            table.drives[i].currentDir[0] = '\0';
        }
    }
}

// The disk joins the list and takes a serial only once the checks have passed, so a failure leaves
// the drive's list as it was. It reads the drive's configuredFree and readOnly, which must be set
// beforehand; error may be null.
bool AddHostDisk(Drive* drive, const std::string& host, std::string* error) {
    Disk disk;
    disk.host = host;
    host::Status status = host::Stat(host);
    if (status.exists && status.isRegular) {
        // A regular file is a disk image: its own volume, locked while mapped.
        std::string why;
        if (drive->configuredFree >= 0) {
            why = "free= cannot be given for a disk image: " + host;
        } else if (MountImageDisk(host, drive->readOnly, &disk.volume, &why) &&
                   host::RealPath(host, &disk.real)) {
            disk.freeBytes = -1;
            disk.serial = table.nextSerial++;
            drive->disks.push_back(disk);
            return true;
        }
        if (error) {
            *error = why;
        }
        return false;
    }
    if (!status.exists || !status.isDirectory || !host::RealPath(host, &disk.real)) {
        if (error) {
            *error = "directory does not exist: " + host;
        }
        return false;
    }
    disk.freeBytes = drive->configuredFree;
    disk.serial = table.nextSerial++;
    drive->disks.push_back(disk);
    return true;
}

}  // namespace

void ResetDrives() {
    table = DriveTableState{};
    ResetListingCache();
}

// The error pointer is written on failure without a test, so here it must not be null. A failure
// partway leaves the letters handled so far in the table.
bool SetupDrives(const Config& config, std::string* error) {
    ResetDrives();
    if (config.floppies != 1 && config.floppies != 2) {
        *error = "--floppies must be 1 or 2";
        return false;
    }
    for (const DriveSpec& mapping : config.drives) {
        char letter = DosUpper(mapping.letter);
        if (letter < 'A' || letter > 'Z') {
            *error = std::string("bad drive letter '") + mapping.letter + "'";
            return false;
        }
        Drive& drive = table.drives[letter - 'A'];
        if (drive.mapped) {
            *error = std::string("drive ") + letter + ": is mapped twice";
            return false;
        }
        if (mapping.disks.empty()) {
            *error = std::string("drive ") + letter + ": has no directory";
            return false;
        }
        if (mapping.kind != DriveKind::kRemovable && mapping.disks.size() != 1) {
            *error = std::string("drive ") + letter + ": only a removable drive has several disks";
            return false;
        }
        drive.mapped = true;
        drive.kind = mapping.kind;
        drive.readOnly = mapping.readOnly;
        drive.configuredFree = mapping.freeBytes;
        for (const std::string& dir : mapping.disks) {
            if (!AddHostDisk(&drive, dir, error)) {
                *error = std::string("drive ") + letter + ": " + *error;
                return false;
            }
        }
        // A drive that is not removable has exactly one disk, and it is in; the configured number
        // counts only for a removable one, where 0 starts it empty.
        int inserted = mapping.kind == DriveKind::kRemovable ? mapping.inserted : 1;
        if (inserted < 0 || inserted > static_cast<int>(drive.disks.size())) {
            *error = std::string("drive ") + letter + ": no disk " + std::to_string(inserted);
            return false;
        }
        drive.inserted = inserted;
    }
    bool aFloppy = table.drives[0].mapped && table.drives[0].kind == DriveKind::kRemovable;
    bool bFloppy = table.drives[1].mapped && table.drives[1].kind == DriveKind::kRemovable;
    if (config.floppies == 1 && (aFloppy || bFloppy)) {
        if (aFloppy && bFloppy) {
            *error = "with one floppy device, map A: or B: but not both (or use --floppies 2)";
            return false;
        }
        int device = aFloppy ? 0 : 1;
        int other = 1 - device;
        // Sharing needs the other letter free: with A: a floppy and B: a fixed directory, both
        // keep their own records. With only B: a floppy, device is 1 and A: becomes the phantom,
        // with no disks of its own.
        if (!table.drives[other].mapped) {
            table.shared = true;
            table.device = device;
            table.active = device;
            Drive& phantom = table.drives[other];
            phantom.mapped = true;
            phantom.phantom = true;
            phantom.kind = DriveKind::kRemovable;
        }
    }
    return true;
}

Drive* DriveAt(int drive) {
    if (drive < 0 || drive >= kDriveCount || !table.drives[drive].mapped) {
        return nullptr;
    }
    return &table.drives[drive];
}

// For a pair shared on device 0, both 0 and 1 give 0. Other values come back unchecked, so test
// the letter with DriveAt before using the result as an index.
int DeviceOf(int drive) {
    if (table.shared && (drive == 0 || drive == 1)) {
        return table.device;
    }
    return drive;
}

// The pointer leads into the device's disks vector, so adding a disk can make it dangle; fetch it
// afresh rather than keep it.
Disk* InsertedDisk(int drive) {
    Drive* d = DriveAt(drive);
    if (d == nullptr) {
        return nullptr;
    }
    Drive& device = table.drives[DeviceOf(drive)];
    if (device.inserted < 1 || device.doorOpen ||
        device.inserted > static_cast<int>(device.disks.size())) {
        return nullptr;
    }
    return &device.disks[device.inserted - 1];
}

bool SharedFloppy(int drive) {
    return table.shared && (drive == 0 || drive == 1);
}

int ActiveFloppyNumber() {
    return table.active + 1;
}

int CurrentDrive() {
    return table.current;
}

// An index out of range is ignored; a letter that is not mapped is accepted.
void SetCurrentDrive(int drive) {
    if (drive >= 0 && drive < kDriveCount) {
        table.current = drive;
    }
}

int CheckReady(int drive) {
    if (DriveAt(drive) == nullptr) {
        return Fail(dos::kErrInvalidDrive);
    }
    if (SharedFloppy(drive)) {
        // DOS would ask for the diskette of the other letter here; the
        // machine never prompts, it lets the device answer as this letter.
        table.active = drive;
    }
    // The critical error is raised at most 8 times (attempts 0 to 7); if the ninth look still
    // finds no disk, the call fails without raising another.
    for (int attempt = 0; InsertedDisk(drive) == nullptr; ++attempt) {
        if (attempt >= kMaxRetries || !RaiseCriticalError(drive, false, kCriticalNotReady)) {
            return Fail(dos::kErrNotReady);
        }
    }
    return 0;
}

fat::Volume* ImageVolume(int drive) {
    Disk* disk = InsertedDisk(drive);
    return disk == nullptr ? nullptr : disk->volume.get();
}

int CheckWritable(int drive) {
    // A disk image that cannot be written (its file or directory, or a
    // damaged volume) is a write-protected disk.
    auto protectedNow = [&] {
        fat::Volume* volume = ImageVolume(drive);
        return table.drives[DeviceOf(drive)].readOnly ||
               (volume != nullptr && !ImageWritable(*volume));
    };
    // Protection is judged afresh on each pass, as the disk may have been changed meanwhile. With
    // no disk in, only the device's readOnly flag counts.
    for (int attempt = 0; protectedNow(); ++attempt) {
        if (attempt >= kMaxRetries || !RaiseCriticalError(drive, true, kCriticalWriteProtect)) {
            return Fail(dos::kErrWriteProtect);
        }
    }
    return 0;
}

bool Insert(int drive, int disk) {
    Drive* d = DriveAt(drive);
    if (d == nullptr) {
        return false;
    }
    int device = DeviceOf(drive);
    Drive& dev = table.drives[device];
    if (dev.kind != DriveKind::kRemovable || disk < 0 ||
        disk > static_cast<int>(dev.disks.size())) {
        return false;
    }
    // Disk 0 is stored as it is and means empty. Either way the door ends up closed and the
    // current directories go back to the root, even when the same disk is put in again.
    dev.inserted = disk;
    dev.doorOpen = false;
    if (SharedFloppy(drive)) {
        table.active = drive;
    }
    ResetCurrentDirs(device);
    return true;
}

int AddDisk(int drive, const std::string& host) {
    Drive* d = DriveAt(drive);
    if (d == nullptr) {
        return -1;
    }
    Drive& dev = table.drives[DeviceOf(drive)];
    if (!AddHostDisk(&dev, host, nullptr)) {
        return -1;
    }
    int number = static_cast<int>(dev.disks.size());
    Insert(drive, number);
    return number;
}

bool SetDoor(int drive, bool open) {
    if (DriveAt(drive) == nullptr || table.drives[DeviceOf(drive)].kind != DriveKind::kRemovable) {
        return false;
    }
    // Only the flag changes: the inserted number and the current directories stay, so closing the
    // door brings the same disk back.
    table.drives[DeviceOf(drive)].doorOpen = open;
    return true;
}

long long TrackedFree(int drive) {
    Disk* disk = InsertedDisk(drive);
    return disk == nullptr ? -1 : disk->freeBytes;
}

void AdjustFree(int drive, long long growth) {
    Disk* disk = InsertedDisk(drive);
    if (disk == nullptr || disk->freeBytes < 0) {
        return;
    }
    disk->freeBytes -= growth;
    // Growth past the space left stops at 0: 1000 free and a growth of 1500 would give -500, and a
    // negative count would from then on read as not tracked.
    if (disk->freeBytes < 0) {
        disk->freeBytes = 0;
    }
}

char DosUpper(char c) {
    return dos::UpperNameChar(c);
}

bool ValidDosName(const char* name, bool wildcards) {
    return dos::IsValidName(name, wildcards);
}

bool IsDeviceName(const char* name) {
    return dos::IsDeviceName(name);
}

}  // namespace machine::internal
