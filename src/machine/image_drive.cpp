// The disk-image side of a drive (see image_drive.h).
#include "machine/image_drive.h"

#include <cstring>
#include <ctime>

#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/dos_time.h"
#include "machine/fat_format.h"
#include "machine/fat_image_file.h"
#include "machine/host_fs.h"
#include "machine/rollback_internal.h"

namespace machine::internal {

namespace {

// Presents a FAT volume inside an image file in the terms the DOS services use: resolved paths,
// directory listings and commits. MountImageDisk produces the shared volume that a Disk holds; the
// lookup and listing functions then read it by 11-character name and directory cluster, and hand
// the slots they find on as ResolvedPath or VisibleEntry. Callers change the volume first and then
// call CommitImage, which brackets the write with notices to the rollback. MakeBlankImage takes
// only geometry and path from a mounted disk and announces its new file to the same rollback.
constexpr int kMaxBlankImages = 999;

VisibleEntry ToVisible(const fat::DirEntry& e) {
    VisibleEntry v{};
    std::string name = e.DisplayName();
    // Cut to kDosNameSize - 1 characters, so the terminating zero below fits whatever the length
    // of the display name.
    size_t length = name.size() < kDosNameSize - 1 ? name.size() : kDosNameSize - 1;
    std::memcpy(v.name, name.data(), length);
    v.name[length] = '\0';
    v.isDirectory = e.IsDirectory();
    v.readOnly = (e.Attribute() & dos::kAttrReadOnly) != 0;
    v.size = e.Size();
    // The entry's stamp goes out as stored, in dosDate and dosTime; modified stays 0.
    v.modified = 0;
    v.fromImage = true;
    v.attribute = e.Attribute();
    v.dosDate = e.Date();
    v.dosTime = e.Time();
    return v;
}

}  // namespace

bool MountImageDisk(const std::string& host, bool readOnly, std::shared_ptr<fat::Volume>* volume,
                    std::string* error) {
    auto image = std::make_unique<fat::ImageFile>();
    if (!image->Open(host, readOnly, error)) {
        return false;
    }
    auto mounted = std::make_shared<fat::Volume>();
    std::string why;
    // The caller's pointer is set only after Mount succeeds, so a failure leaves it as it was.
    if (!mounted->Mount(std::move(image), &why)) {
        *error = "unusable disk image " + host + ": " + why;
        return false;
    }
    *volume = std::move(mounted);
    return true;
}

bool ImageWritable(const fat::Volume& volume) {
    return volume.Writable();
}

int LookUpImagePath(const Disk& disk, const char (*components)[kDosNameSize], int count,
                    ResolvedPath* out) {
    // The disk must have a volume. Nothing inside an image has a host path of its own, so the host
    // fields all name the image file, which is also what the rollback is later asked to save.
    fat::Volume& volume = *disk.volume;
    out->onImage = true;
    out->hostPath = disk.host;
    out->entryPath = disk.host;
    out->hostDirectory = disk.host;
    uint32_t directory = fat::kRootDirectory;
    // Walks every component but the last. For A, B, C.TXT (count 3) it finds A in the root, then B
    // in A, and directory ends as the cluster of B.
    for (int i = 0; i + 1 < count; ++i) {
        char name11[11];
        fat::DirEntry entry;
        // Cluster 0 stands for the root, so a directory entry holding 0 is refused; otherwise the
        // walk would carry on in the root.
        if (!fat::ToName11(components[i], name11) || !volume.Lookup(directory, name11, &entry) ||
            !entry.IsDirectory() || entry.Cluster() == 0) {
            return dos::kErrPathNotFound;
        }
        directory = entry.Cluster();
    }
    // Set before the last name is looked up, so that a create of a missing name knows which
    // directory to use.
    out->imageDirectory = directory;
    if (count == 0) {
        out->exists = true;
        out->isDirectory = true;
        out->isRoot = true;
        out->imageCluster = fat::kRootDirectory;
        out->attribute = dos::kAttrDirectory;
        return 0;
    }
    const char* last = components[count - 1];
    std::memcpy(out->name, last, std::strlen(last) + 1);
    char name11[11];
    fat::DirEntry entry;
    // A wildcard or a missing last name still answers 0. The exists field is not cleared here, so
    // out must come in with its defaults.
    if (std::strpbrk(last, "?*") == nullptr && fat::ToName11(last, name11) &&
        volume.Lookup(directory, name11, &entry)) {
        out->exists = true;
        out->imageEntry = entry;
        out->isDirectory = entry.IsDirectory();
        out->imageCluster = entry.IsDirectory() ? entry.Cluster() : 0;
        out->attribute = entry.Attribute();
        out->readOnly = !entry.IsDirectory() && (entry.Attribute() & dos::kAttrReadOnly) != 0;
        out->size = entry.Size();
        out->dosDate = entry.Date();
        out->dosTime = entry.Time();
    }
    return 0;
}

void ListImageEntries(fat::Volume& volume, uint32_t directory, std::vector<VisibleEntry>* entries) {
    entries->clear();
    std::vector<fat::DirEntry> slots;
    (void)volume.ReadDirectory(directory, &slots);  // a damaged directory: what could be read
    for (const fat::DirEntry& e : slots) {
        if (e.IsFree() || e.IsLongName()) {
            continue;
        }
        entries->push_back(ToVisible(e));
    }
}

bool FindImageEntry(fat::Volume& volume, uint32_t directory, const char* name,
                    VisibleEntry* entry) {
    char name11[11];
    fat::DirEntry e;
    if (!fat::ToName11(name, name11) || !volume.Lookup(directory, name11, &e)) {
        return false;
    }
    *entry = ToVisible(e);
    return true;
}

int CommitImage(fat::Volume& volume) {
    const std::string& path = volume.Image().Path();
    // The rollback hears of the commit before the first write, and of its completion only when the
    // write succeeded.
    RollbackImageCommitting(path);
    if (!volume.Commit()) {
        return Fail(dos::kErrWriteFault);
    }
    RollbackImageCommitted(path);
    return 0;
}

void DosNow(uint16_t* date, uint16_t* time) {
    // One clock reading supplies both values, so they cannot fall on different sides of midnight.
    PackDosTime(std::time(nullptr), date, time);
}

std::string MakeBlankImage(const Disk& first) {
    if (first.volume == nullptr) {
        return "";
    }
    const fat::Geometry& g = first.volume->Geo();
    std::string host = first.host;
    std::string parent = host::ParentOf(host);
    std::string base = host::BaseName(host);
    std::string extension;
    size_t dot = base.find_last_of('.');
    // For "A.B.IMG" this gives base "A.B" and extension ".IMG", hence "A.B-2.IMG". A name whose
    // only dot comes first, such as ".img", stays whole.
    if (dot != std::string::npos && dot > 0) {
        extension = base.substr(dot);
        base = base.substr(0, dot);
    }
    // The new disk is a volume from sector 0 of the first one's geometry.
    long long size = static_cast<long long>(g.totalSectors) * g.bytesPerSector;
    fat::Geometry blank = g;
    blank.offset = 0;
    blank.hiddenSectors = 0;
    for (int n = 2; n <= kMaxBlankImages; ++n) {
        std::string candidate = (parent.empty() ? std::string() : parent + "/") + base + "-" +
                                std::to_string(n) + extension;
        host::Status status = host::Stat(candidate);
        // A symbolic link counts as a taken name, even if its target should not exist.
        if (status.exists || status.isSymlink) {
            continue;
        }
        // The new image is the run's: an undo takes it away again.
        if (RollbackBeforeCreate(candidate, false) != 0) {
            return "";
        }
        fat::ImageFile image;
        std::string why;
        if (!image.CreateNew(candidate, size, &why)) {
            return "";
        }
        fat::FormatOptions options;
        std::memset(options.label, ' ', sizeof options.label);
        options.serial = fat::DeterministicSerial(candidate);
        if (!fat::FormatImage(image, blank, options)) {
            image.Close();
            (void)host::Unlink(candidate);  // our own half-made image
            return "";
        }
        // Closed before the rollback is told, so that the file is complete by then.
        image.Close();
        RollbackAfterChange(candidate);
        return candidate;
    }
    return "";
}

}  // namespace machine::internal
