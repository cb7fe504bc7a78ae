// The drive table and DOS path resolution (see drive_table.h).
//
// A path is resolved one component at a time against the host entries of
// the directory reached so far, without regard to case. Only host names that
// are valid 8.3 names in some letter case are visible, and a host entry that
// leads outside the drive's root (a symbolic link) is absent, so nothing a
// DOS path names can lie outside its drive.
#include "machine/drive_table.h"

#include <cstring>
#include <map>

#include "machine/critical_error.h"
#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/host_fs.h"

namespace machine::internal {

namespace {

constexpr int kMaxComponents = 64;  // a 127-character path has fewer
constexpr int kMaxRetries = 8;      // a handler that keeps asking to retry

struct DriveTableState {
    Drive drives[kDriveCount];
    int current = 2;
    bool shared = false;  // A: and B: share one floppy device
    int device = 0;       // the letter that holds the shared device's disks
    int active = 0;       // the letter the shared device answers as now
    int nextSerial = 1;
};
DriveTableState table;

// Names of host directories read before, each with the stamp the directory
// had then. A name lookup that finds no entry under its own spelling reads
// the whole directory; one stat tells whether an earlier reading still
// holds. Only settled stamps are kept (see ListDirectoryStamped), so a
// directory changed within the last moments is always read again.
constexpr int kCachedListings = 8;
struct CachedListing {
    std::string directory;
    host::DirectoryStamp stamp;  // known only for a reading that may be used again
    std::vector<std::string> names;
};
struct ListingCache {
    CachedListing listings[kCachedListings];
    CachedListing fresh;  // the last reading, when it may not be kept
    int next = 0;
};
ListingCache listingCache;

// The names of a host directory in byte order, as host::ListDirectory
// gives them; null when it cannot be read. Valid until the next call.
const std::vector<std::string>* DirectoryNames(const std::string& directory) {
    for (CachedListing& cached : listingCache.listings) {
        if (cached.stamp.known && cached.directory == directory) {
            if (host::StampOf(directory) == cached.stamp) {
                return &cached.names;
            }
            cached = CachedListing{};
            break;
        }
    }
    CachedListing reading;
    bool settled = false;
    if (!host::ListDirectoryStamped(directory, &reading.names, &reading.stamp, &settled)) {
        return nullptr;
    }
    reading.directory = directory;
    if (!settled || !reading.stamp.known) {
        reading.stamp = host::DirectoryStamp{};
        listingCache.fresh = std::move(reading);
        return &listingCache.fresh.names;
    }
    CachedListing& slot = listingCache.listings[listingCache.next];
    listingCache.next = (listingCache.next + 1) % kCachedListings;
    slot = std::move(reading);
    return &slot.names;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Characters DOS accepts in a file name besides letters and digits.
bool NameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// A canonical upper-case 8.3 name: 1 to 8 name characters, then optionally a
// dot and 1 to 3 more.
bool Valid83(const char* name, bool wildcards) {
    int base = 0;
    int ext = -1;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (c == '.') {
            if (ext >= 0 || base == 0) {
                return false;
            }
            ext = 0;
            continue;
        }
        if (!NameCharacter(c) && !(wildcards && (c == '?' || c == '*'))) {
            return false;
        }
        if (ext >= 0) {
            if (++ext > 3) {
                return false;
            }
        } else if (++base > 8) {
            return false;
        }
    }
    return base > 0 && ext != 0;
}

// DOS's character devices answer to these names in every directory and with
// any extension; the machine has no such devices, so neither a host file nor
// a new file may carry one.
bool DeviceName(const char* name) {
    static const char* const kDevices[] = {"CON",  "NUL",  "PRN",  "AUX",  "CLOCK$", "COM1",
                                           "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
    const char* dot = std::strchr(name, '.');
    size_t base = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    for (const char* device : kDevices) {
        if (std::strlen(device) == base && std::strncmp(name, device, base) == 0) {
            return true;
        }
    }
    return false;
}

std::string UpperString(const std::string& s) {
    std::string u = s;
    for (char& c : u) {
        c = Upper(c);
    }
    return u;
}

// A host entry as DOS sees it, or false when it is not visible.
bool VisibleHostEntry(const std::string& directory, const std::string& hostName,
                      const std::string& root, VisibleEntry* out) {
    std::string upper = UpperString(hostName);
    if (upper.size() >= kDosNameSize || !Valid83(upper.c_str(), false) ||
        DeviceName(upper.c_str())) {
        return false;
    }
    std::string path = directory + "/" + hostName;
    out->entryPath = path;
    host::Status status = host::Stat(path);
    if (!status.exists || (!status.isDirectory && !status.isRegular)) {
        return false;  // dangling links, devices and pipes are not files to DOS
    }
    if (status.isSymlink) {
        std::string real;
        if (!host::RealPath(path, &real) || !host::IsWithin(root, real)) {
            return false;
        }
        path = real;
    }
    std::memcpy(out->name, upper.c_str(), upper.size() + 1);
    out->hostPath = path;
    out->isDirectory = status.isDirectory;
    out->readOnly = status.isRegular && !status.writable;
    out->size = status.size;
    out->modified = static_cast<long long>(status.modified);
    return true;
}

// The visible entry called name (upper case) in a host directory.
bool FindEntry(const std::string& directory, const std::string& root, const char* name,
               VisibleEntry* out) {
    // The host entry spelt exactly as name (the form DOS creates) comes
    // first in byte order among the spellings that differ only in case,
    // since capitals sort before small letters: when it is visible it is
    // the entry the listing below would find, at the cost of a stat.
    if (VisibleHostEntry(directory, name, root, out)) {
        return true;
    }
    const std::vector<std::string>* names = DirectoryNames(directory);
    if (names == nullptr) {
        return false;
    }
    size_t length = std::strlen(name);
    for (const std::string& hostName : *names) {  // byte order: first one wins
        if (hostName.size() != length) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; same && i < length; ++i) {
            same = Upper(hostName[i]) == name[i];
        }
        if (same && VisibleHostEntry(directory, hostName, root, out)) {
            return true;
        }
    }
    return false;
}

void ResetCurrentDirs(int device) {
    for (int i = 0; i < kDriveCount; ++i) {
        if (table.drives[i].mapped && DeviceOf(i) == device) {
            table.drives[i].currentDir[0] = '\0';
        }
    }
}

bool AddHostDisk(Drive* drive, const std::string& host, std::string* error) {
    Disk disk;
    disk.host = host;
    host::Status status = host::Stat(host);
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
    listingCache = ListingCache{};
}

bool SetupDrives(const Config& config, std::string* error) {
    ResetDrives();
    if (config.floppies != 1 && config.floppies != 2) {
        *error = "--floppies must be 1 or 2";
        return false;
    }
    for (const DriveSpec& mapping : config.drives) {
        char letter = Upper(mapping.letter);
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

int DeviceOf(int drive) {
    if (table.shared && (drive == 0 || drive == 1)) {
        return table.device;
    }
    return drive;
}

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
    for (int attempt = 0; InsertedDisk(drive) == nullptr; ++attempt) {
        if (attempt >= kMaxRetries || !RaiseCriticalError(drive, false, kCriticalNotReady)) {
            return Fail(dos::kErrNotReady);
        }
    }
    return 0;
}

int CheckWritable(int drive) {
    for (int attempt = 0; table.drives[DeviceOf(drive)].readOnly; ++attempt) {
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
    if (disk->freeBytes < 0) {
        disk->freeBytes = 0;
    }
}

bool ValidDosName(const char* name, bool wildcards) {
    return Valid83(name, wildcards);
}

int ResolvePath(const char* path, unsigned flags, ResolvedPath* out) {
    *out = ResolvedPath{};
    if (path == nullptr) {
        return Fail(dos::kErrPathNotFound);
    }
    size_t length = strnlen(path, kDosPathSize);
    if (length >= kDosPathSize) {
        return Fail(dos::kErrPathNotFound);
    }
    // A path on a letter that names no drive is a path not found (3): the
    // answer of every DOS call that takes a path; only the calls that take
    // a drive number answer "invalid drive" (15).
    int drive = table.current;
    const char* rest = path;
    if (length >= 2 && path[1] == ':') {
        char letter = Upper(path[0]);
        if (letter < 'A' || letter > 'Z') {
            return Fail(dos::kErrPathNotFound);
        }
        drive = letter - 'A';
        rest = path + 2;
    }
    Drive* record = DriveAt(drive);
    if (record == nullptr) {
        return Fail(dos::kErrPathNotFound);
    }
    if (*rest == '\0' && rest == path) {
        return Fail(dos::kErrFileNotFound);
    }
    if (CheckReady(drive) != 0) {
        return -1;
    }

    char components[kMaxComponents][kDosNameSize];
    int count = 0;
    auto push = [&](const char* start, size_t size, bool last) -> int {
        if (size == 1 && start[0] == '.') {
            return 0;
        }
        if (size == 2 && start[0] == '.' && start[1] == '.') {
            if (count > 0) {
                --count;  // ".." at the root stays at the root
            }
            return 0;
        }
        int error = last ? dos::kErrFileNotFound : dos::kErrPathNotFound;
        if (size >= kDosNameSize || count >= kMaxComponents) {
            return error;
        }
        char* name = components[count];
        for (size_t i = 0; i < size; ++i) {
            name[i] = Upper(start[i]);
        }
        name[size] = '\0';
        if (size > 1 && name[size - 1] == '.' && std::strchr(name, '.') == name + size - 1) {
            name[size - 1] = '\0';  // "NAME." is NAME without an extension
        }
        if (!Valid83(name, last && (flags & kResolveWildcards) != 0)) {
            return error;
        }
        if (DeviceName(name)) {
            return dos::kErrAccessDenied;
        }
        ++count;
        return 0;
    };

    if (!IsSeparator(*rest)) {
        const char* cwd = record->currentDir;
        while (*cwd) {
            const char* end = cwd;
            while (*end && *end != '\\') {
                ++end;
            }
            if (int error = push(cwd, static_cast<size_t>(end - cwd), false)) {
                return Fail(error);
            }
            cwd = *end ? end + 1 : end;
        }
    }
    const char* p = rest;
    while (*p) {
        while (IsSeparator(*p)) {
            ++p;  // repeated separators count as one
        }
        if (!*p) {
            break;
        }
        const char* end = p;
        while (*end && !IsSeparator(*end)) {
            ++end;
        }
        const char* after = end;
        while (IsSeparator(*after)) {
            ++after;
        }
        bool last = *after == '\0';
        if (int error = push(p, static_cast<size_t>(end - p), last)) {
            return Fail(error);
        }
        p = end;
    }
    out->trailingSeparator = length > 0 && IsSeparator(path[length - 1]);

    // The canonical DOS form, bounded by DOS's limits.
    std::string dos;
    dos += static_cast<char>('A' + drive);
    dos += ":\\";
    size_t directoryLength = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            dos += '\\';
        }
        if (i == count - 1) {
            directoryLength = dos.size() - 3 - (i > 0 ? 1 : 0);  // "A\B", not "A\B\"
        }
        dos += components[i];
    }
    if (directoryLength >= kCurrentDirSize || dos.size() >= kDosPathSize) {
        return Fail(dos::kErrPathNotFound);
    }
    std::memcpy(out->dosPath, dos.c_str(), dos.size() + 1);
    out->drive = drive;

    const std::string& root = InsertedDisk(drive)->real;
    std::string hostDirectory = root;
    for (int i = 0; i + 1 < count; ++i) {
        VisibleEntry entry;
        if (!FindEntry(hostDirectory, root, components[i], &entry) || !entry.isDirectory) {
            return Fail(dos::kErrPathNotFound);
        }
        hostDirectory = entry.hostPath;
    }
    out->hostDirectory = hostDirectory;
    if (count == 0) {
        out->exists = true;
        out->isDirectory = true;
        out->isRoot = true;
        out->hostPath = root;
        out->entryPath = root;
        host::Status status = host::Stat(root);
        out->modified = static_cast<long long>(status.modified);
        return 0;
    }
    const char* last = components[count - 1];
    std::memcpy(out->name, last, std::strlen(last) + 1);
    VisibleEntry entry;
    if (std::strpbrk(last, "?*") == nullptr && FindEntry(hostDirectory, root, last, &entry)) {
        out->exists = true;
        out->hostPath = entry.hostPath;
        out->entryPath = entry.entryPath;
        out->isDirectory = entry.isDirectory;
        out->readOnly = entry.readOnly;
        out->size = entry.size;
        out->modified = entry.modified;
    } else {
        out->hostPath = hostDirectory + "/" + last;  // DOS creates upper-case names
        out->entryPath = out->hostPath;
    }
    return 0;
}

void ListVisible(const std::string& hostDirectory, const std::string& root,
                 std::vector<VisibleEntry>* entries) {
    entries->clear();
    const std::vector<std::string>* names = DirectoryNames(hostDirectory);
    if (names == nullptr) {
        return;
    }
    std::map<std::string, VisibleEntry> byName;
    for (const std::string& hostName : *names) {
        std::string upper = UpperString(hostName);
        if (byName.count(upper) != 0) {
            continue;  // names that differ only in case: the first one wins
        }
        VisibleEntry entry;
        if (VisibleHostEntry(hostDirectory, hostName, root, &entry)) {
            byName.emplace(upper, entry);
        }
    }
    for (auto& [name, entry] : byName) {
        entries->push_back(entry);
    }
}

bool FindVisible(const std::string& hostDirectory, const std::string& root, const char* name,
                 VisibleEntry* entry) {
    return FindEntry(hostDirectory, root, name, entry);
}

}  // namespace machine::internal
