// The DOS file services on a disk image (see image_files.h).
#include "machine/image_files.h"

#include <cstring>

#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/drive_table.h"
#include "machine/fat_entries.h"
#include "machine/image_drive.h"
#include "machine/rollback_internal.h"

namespace machine::internal {

namespace {

// Carries out DOS file calls on the volume of an image drive. Name services start from a
// ResolvedPath, ask the rollback for leave, change the volume, and then commit or discard. Handle
// services work through the volume and directory entry kept in an ImageHandle, and reload that
// entry first because several handles may share one file. Only a commit makes a change last, so
// each failure after a change has begun must discard it. This lookup gives null both for a drive
// with no disk and for a disk that has no volume, which the services answer as not ready.
std::shared_ptr<fat::Volume> VolumeFor(int drive) {
    Disk* disk = InsertedDisk(drive);
    return disk == nullptr ? nullptr : disk->volume;
}

// What a failed volume change answers: a full root directory or disk is
// access denied (as DOS refuses a create there), a damaged volume a
// general failure.
int FailFor(fat::FatError error) {
    // Callers test for kNone first, since it would fall into the default and be reported as a
    // write fault. ImageChangeSize also takes kFull out beforehand, to answer disk full instead of
    // access denied.
    switch (error) {
        case fat::FatError::kFull:
            return Fail(dos::kErrAccessDenied);
        case fat::FatError::kReadOnly:
            return Fail(dos::kErrWriteProtect);
        case fat::FatError::kDamaged:
            return Fail(dos::kErrGeneralFailure);
        default:
            return Fail(dos::kErrWriteFault);
    }
}

// Drops the uncommitted part of a call that failed half-way.
int Abandon(fat::Volume& volume, int result) {
    // The volume is shared by all handles on the disk, so changes left pending here could go out
    // with the next call's commit.
    volume.Discard();
    return result;
}

bool Name11Of(const ResolvedPath& r, char out[11]) {
    return fat::ToName11(r.name, out);
}

// Before a name service changes an image, the rollback saves the image
// (once a run); 0, or the DOS error that refuses the change.
int BeforeChange(const ResolvedPath& r) {
    // For an image path, hostPath is the image file itself, so the whole image is saved and not a
    // single file in it.
    return RollbackBeforeModify(r.hostPath);
}

// A committed change: counted for the rollback (the commit itself records
// what the run left in the image).
int Committed(fat::Volume& volume) {
    // CommitImage has already set the DOS error, so -1 is passed on without another Fail. A change
    // that was not committed is not counted.
    if (CommitImage(volume) != 0) {
        return -1;
    }
    RollbackCountChange();
    return 0;
}

}  // namespace

int ImageOpenFile(const ResolvedPath& r, ImageHandle* handle) {
    *handle = ImageHandle{};
    // The handle shares ownership of the volume, which therefore stays alive for it even if the
    // drive lets go of the disk.
    handle->volume = VolumeFor(r.drive);
    if (handle->volume == nullptr) {
        return Fail(dos::kErrNotReady);
    }
    handle->entry = r.imageEntry;
    // Kept for a failed close, which puts the file back to this size.
    handle->sizeAtOpen = r.imageEntry.Size();
    return 0;
}

int ImageCreateFile(const ResolvedPath& r, unsigned attribute, ImageHandle* handle) {
    *handle = ImageHandle{};
    handle->volume = VolumeFor(r.drive);
    if (handle->volume == nullptr) {
        return Fail(dos::kErrNotReady);
    }
    fat::Volume& volume = *handle->volume;
    if (int refused = BeforeChange(r)) {
        return Fail(refused);
    }
    uint16_t date = 0;
    uint16_t time = 0;
    DosNow(&date, &time);
    // DOS gives a new file the archive bit with the attribute asked for.
    uint8_t stored = static_cast<uint8_t>((attribute & 0x07) | dos::kAttrArchive);
    fat::DirEntry entry;
    // An existing file is emptied in its own slot, so it keeps its place in the directory order;
    // only a new name needs a slot.
    if (r.exists) {
        entry = r.imageEntry;
        // The chain is freed while the entry still holds its first cluster, which SetCluster(0)
        // then wipes. Cluster 0 means the file has no chain to free.
        if (entry.Cluster() != 0) {
            volume.FreeChain(entry.Cluster());
        }
        entry.SetCluster(0);
        entry.SetSize(0);
        entry.SetAttribute(stored);
        entry.SetDate(date);
        entry.SetTime(time);
        volume.WriteEntry(entry);
    } else {
        char name11[11];
        // Nothing has been changed at this point, so there is nothing to discard.
        if (!Name11Of(r, name11)) {
            return Fail(dos::kErrPathNotFound);
        }
        fat::FatError error =
            fat::CreateEntry(volume, r.imageDirectory, name11, stored, date, time, &entry);
        if (error != fat::FatError::kNone) {
            return Abandon(volume, FailFor(error));
        }
    }
    if (Committed(volume) != 0) {
        return -1;
    }
    // The handle gets the entry only after the commit. Its sizeAtOpen stays 0 from the reset
    // above, so a failed close leaves a created file empty.
    handle->entry = entry;
    return 0;
}

int ImageRead(ImageHandle& handle, void* buffer, unsigned count) {
    fat::Volume& volume = *handle.volume;
    (void)volume.ReloadEntry(&handle.entry);  // another handle may have changed it
    long n = volume.ReadFile(handle.entry, handle.position, buffer, count);
    if (n < 0) {
        return Fail(dos::kErrGeneralFailure);
    }
    // Moves by what was really read: if 100 bytes are asked for and 40 come back, the position
    // advances by 40.
    handle.position += static_cast<uint32_t>(n);
    return static_cast<int>(n);
}

int ImageWrite(ImageHandle& handle, const void* buffer, unsigned count) {
    fat::Volume& volume = *handle.volume;
    (void)volume.ReloadEntry(&handle.entry);
    uint64_t end = uint64_t{handle.position} + count;
    // File sizes are 32-bit, so a write may not end beyond 0xFFFFFFFF. At position 0xFFFFFFF0 with
    // count 32 the end would be 0x100000010, and count is cut to 15. The sum is made in 64 bits
    // because in 32 it would wrap and pass the test.
    if (end > 0xFFFFFFFFull) {
        count = static_cast<unsigned>(0xFFFFFFFFull - handle.position);
    }
    long n = volume.WriteFile(&handle.entry, handle.position, buffer, count);
    if (n < 0) {
        return Abandon(volume, Fail(dos::kErrWriteFault));
    }
    if (CommitImage(volume) != 0) {
        return -1;
    }
    // The position moves only once the data is committed; after a failure the program is still
    // where it was before the call.
    handle.position += static_cast<uint32_t>(n);
    // A write that stored nothing does not mark the file, so close leaves its time and archive bit
    // alone.
    if (n > 0) {
        handle.written = true;
    }
    return static_cast<int>(n);
}

long long ImageFileSize(ImageHandle& handle) {
    (void)handle.volume->ReloadEntry(&handle.entry);
    return handle.entry.Size();
}

int ImageChangeSize(ImageHandle& handle, uint32_t size) {
    fat::Volume& volume = *handle.volume;
    (void)volume.ReloadEntry(&handle.entry);
    fat::FatError error = volume.Resize(&handle.entry, size);
    if (error == fat::FatError::kFull) {
        return Abandon(volume, Fail(dos::kErrDiskFull));
    }
    if (error != fat::FatError::kNone) {
        return Abandon(volume, FailFor(error));
    }
    if (CommitImage(volume) != 0) {
        return -1;
    }
    // Set even when the new size equals the old one: close will then stamp the file as written.
    handle.written = true;
    return 0;
}

void ImageFileTime(ImageHandle& handle, uint16_t* date, uint16_t* time) {
    (void)handle.volume->ReloadEntry(&handle.entry);
    *date = handle.entry.Date();
    *time = handle.entry.Time();
}

int ImageSetFileTime(ImageHandle& handle, uint16_t date, uint16_t time) {
    fat::Volume& volume = *handle.volume;
    (void)volume.ReloadEntry(&handle.entry);
    handle.entry.SetDate(date);
    handle.entry.SetTime(time);
    volume.WriteEntry(handle.entry);
    if (CommitImage(volume) != 0) {
        return -1;
    }
    // Holds until the handle is closed, so writes made after this call do not replace the
    // program's time either.
    handle.timeSet = true;
    return 0;
}

int ImageCloseFile(ImageHandle& handle, bool failed) {
    // A handle without a volume belongs to a host file, and there is nothing to do for it here.
    if (handle.volume == nullptr) {
        return 0;
    }
    fat::Volume& volume = *handle.volume;
    if (!volume.Writable()) {
        return 0;  // nothing was written through a handle on a protected disk
    }
    (void)volume.ReloadEntry(&handle.entry);
    if (failed) {
        // The directory entry is never brought up to date: the file keeps
        // the size it had when opened.
        if (handle.entry.Size() != handle.sizeAtOpen &&
            volume.Resize(&handle.entry, handle.sizeAtOpen) != fat::FatError::kNone) {
            volume.Discard();
            return -1;
        }
        // A file opened at 100 bytes and grown to 300 has been cut back to 100 by now. Bytes
        // overwritten within the first 100 were committed by their own writes and are not
        // restored.
        return CommitImage(volume);
    }
    if (!handle.written) {
        return 0;
    }
    // Added to the attributes just reloaded, so bits set by another call since the open are kept.
    handle.entry.SetAttribute(static_cast<uint8_t>(handle.entry.Attribute() | dos::kAttrArchive));
    if (!handle.timeSet) {
        uint16_t date = 0;
        uint16_t time = 0;
        DosNow(&date, &time);
        handle.entry.SetDate(date);
        handle.entry.SetTime(time);
    }
    volume.WriteEntry(handle.entry);
    return CommitImage(volume);
}

int ImageDelete(const ResolvedPath& r) {
    std::shared_ptr<fat::Volume> volume = VolumeFor(r.drive);
    if (volume == nullptr) {
        return Fail(dos::kErrNotReady);
    }
    if (int refused = BeforeChange(r)) {
        return Fail(refused);
    }
    fat::DeleteEntry(*volume, r.imageEntry);
    return Committed(*volume);
}

int ImageRename(const ResolvedPath& from, const ResolvedPath& to) {
    // Only the source drive is looked up, so the caller must make sure that both paths lie on the
    // same disk.
    std::shared_ptr<fat::Volume> volume = VolumeFor(from.drive);
    if (volume == nullptr) {
        return Fail(dos::kErrNotReady);
    }
    if (int refused = BeforeChange(from)) {
        return Fail(refused);
    }
    char name11[11];
    if (!Name11Of(to, name11)) {
        return Fail(dos::kErrPathNotFound);
    }
    fat::DirEntry moved;
    fat::FatError error =
        fat::MoveEntry(*volume, from.imageEntry, to.imageDirectory, name11, &moved);
    if (error != fat::FatError::kNone) {
        return Abandon(*volume, FailFor(error));
    }
    return Committed(*volume);
}

int ImageSetAttributes(const ResolvedPath& r, unsigned attribute) {
    std::shared_ptr<fat::Volume> volume = VolumeFor(r.drive);
    if (volume == nullptr) {
        return Fail(dos::kErrNotReady);
    }
    if (int refused = BeforeChange(r)) {
        return Fail(refused);
    }
    // Works on a copy, as r is the caller's. If a directory is asked to become read-only with the
    // label bit, the mask drops the label bit and the result is directory plus read-only.
    fat::DirEntry entry = r.imageEntry;
    // Read-only, hidden, system and archive are the program's to set; the
    // directory and label bits stay as they are.
    uint8_t kept = entry.Attribute() & (dos::kAttrDirectory | dos::kAttrVolume);
    uint8_t given = static_cast<uint8_t>(
        attribute & (dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive));
    entry.SetAttribute(static_cast<uint8_t>(kept | given));
    volume->WriteEntry(entry);
    return Committed(*volume);
}

int ImageMakeDirectory(const ResolvedPath& r) {
    std::shared_ptr<fat::Volume> volume = VolumeFor(r.drive);
    if (volume == nullptr) {
        return Fail(dos::kErrNotReady);
    }
    if (int refused = BeforeChange(r)) {
        return Fail(refused);
    }
    char name11[11];
    if (!Name11Of(r, name11)) {
        return Fail(dos::kErrPathNotFound);
    }
    uint16_t date = 0;
    uint16_t time = 0;
    DosNow(&date, &time);
    fat::DirEntry made;
    fat::FatError error = fat::MakeDirectory(*volume, r.imageDirectory, name11, date, time, &made);
    if (error != fat::FatError::kNone) {
        return Abandon(*volume, FailFor(error));
    }
    return Committed(*volume);
}

int ImageRemoveDirectory(const ResolvedPath& r) {
    std::shared_ptr<fat::Volume> volume = VolumeFor(r.drive);
    if (volume == nullptr) {
        return Fail(dos::kErrNotReady);
    }
    if (int refused = BeforeChange(r)) {
        return Fail(refused);
    }
    // Tested before DeleteEntry, so a refusal leaves the volume unchanged. The caller must have
    // checked that r is a directory: for a file the lookup gives imageCluster 0, which would mean
    // the root.
    if (!fat::DirectoryEmpty(*volume, r.imageCluster)) {
        return Fail(dos::kErrAccessDenied);
    }
    fat::DeleteEntry(*volume, r.imageEntry);
    return Committed(*volume);
}

}  // namespace machine::internal
