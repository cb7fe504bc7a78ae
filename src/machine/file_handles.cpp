// The handle table and the handle services of dos_files.h. Each handle
// remembers the disk it was opened on: when another disk is in the drive (or
// none), its calls raise a critical error (not ready) and fail.
#include "machine/file_handles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/critical_error.h"
#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/dos_names.h"
#include "machine/dos_paths.h"
#include "machine/dos_time.h"
#include "machine/drive_table.h"
#include "machine/faults.h"
#include "machine/host_fs.h"
#include "machine/image_files.h"
#include "machine/journal.h"
#include "machine/machine_internal.h"
#include "machine/rollback_internal.h"

namespace machine::internal {

namespace {

constexpr int kMaxRetries = 8;
constexpr long long kLargestPosition = 0x7FFFFFFFLL;

struct OpenFile {
    bool open = false;
    host::Fd fd;
    int drive = 0;   // the letter the file was opened through (0 = A)
    int serial = 0;  // the disk it lies on
    int access = dos::kOpenRead;
    char dosPath[kDosPathSize] = {};
    std::string hostPath;
    bool journaledWrite = false;
    size_t writtenEntry = 0;  // the journal's "written" entry, once journaledWrite
    bool timeSet = false;     // a date set by the program is kept at close
    time_t setTime = 0;
    bool writtenSinceTimeSet = false;
    bool dirty = false;        // created, written or resized through this handle
    long long sizeAtOpen = 0;  // what a failed close leaves
    bool changeNoted = false;  // the rollback has seen this handle's first change
    // Where the handle stands: every move of the host descriptor's position
    // goes through the calls below, so it is known without asking the host.
    long long position = 0;
    // The file's length as this handle last saw it, good while sizeChange
    // equals the table's: any call that may change the length of any file
    // moves the table's count, so a length another handle changed is read
    // again. It spares the calls of a disk whose free space the machine
    // keeps a host call each.
    long long knownSize = 0;
    unsigned long long sizeChange = 0;
    ImageHandle image;  // a file on a disk image (fd is then unused)
};

struct HandleTable {
    OpenFile files[kHandleCount];
    int lastWritten = -1;                // the handle written to last, for WriteProgress
    unsigned long long sizeChanges = 1;  // 0 in a handle: its length not known
};
HandleTable handles;

OpenFile* HandleAt(int handle) {
    if (handle < kFirstFileHandle || handle >= kHandleCount || !handles.files[handle].open) {
        return nullptr;
    }
    return &handles.files[handle];
}

int FreeHandle() {
    for (int h = kFirstFileHandle; h < kHandleCount; ++h) {
        if (!handles.files[h].open) {
            return h;
        }
    }
    return -1;
}

// The disk the handle was opened on must still be in its drive.
int CheckHandleDisk(const OpenFile& file, bool writing) {
    if (CheckReady(file.drive) != 0) {
        return -1;
    }
    for (int attempt = 0;; ++attempt) {
        Disk* disk = InsertedDisk(file.drive);
        if (disk != nullptr && disk->serial == file.serial) {
            return 0;
        }
        if (attempt >= kMaxRetries || !RaiseCriticalError(file.drive, writing, kCriticalNotReady)) {
            return Fail(dos::kErrNotReady);
        }
    }
}

int Install(host::Fd fd, const ResolvedPath& path, int access, ImageHandle image = {}) {
    int handle = FreeHandle();
    if (handle < 0) {
        return Fail(dos::kErrTooManyOpenFiles);
    }
    OpenFile& file = handles.files[handle];
    file = OpenFile{};
    file.open = true;
    file.fd = std::move(fd);
    file.drive = path.drive;
    file.serial = InsertedDisk(path.drive)->serial;
    file.access = access;
    std::memcpy(file.dosPath, path.dosPath, sizeof file.dosPath);
    file.hostPath = path.hostPath;
    file.image = std::move(image);
    file.sizeAtOpen =
        file.image.volume ? file.image.sizeAtOpen : machine::host::StatFd(file.fd.Get()).size;
    file.knownSize = file.sizeAtOpen;
    file.sizeChange = handles.sizeChanges;
    return handle;
}

// The file's length, from the host only when some file's length may have
// changed since the handle last knew it.
long long SizeOf(OpenFile& file) {
    if (file.image.volume) {
        return ImageFileSize(file.image);  // the entry in the image's pending state
    }
    if (file.sizeChange != handles.sizeChanges) {
        file.knownSize = host::StatFd(file.fd.Get()).size;
        file.sizeChange = handles.sizeChanges;
    }
    return file.knownSize;
}

// A length changed through this handle: every other handle reads its own
// again, this one knows it.
void SizeChanged(OpenFile& file, long long size) {
    ++handles.sizeChanges;
    file.knownSize = size;
    file.sizeChange = handles.sizeChanges;
}

void ApplyKeptTime(OpenFile& file) {
    if (file.image.volume == nullptr && file.timeSet && file.writtenSinceTimeSet) {
        // A date that cannot be kept leaves the host's: closing goes on.
        (void)host::SetModified(file.fd.Get(), file.setTime);
        file.writtenSinceTimeSet = false;
    }
}

// Before a handle's first change the rollback saves what undoing it needs.
int NoteChange(OpenFile& file) {
    if (file.changeNoted) {
        return 0;
    }
    if (int error = RollbackBeforeModify(file.hostPath)) {
        return error;
    }
    file.changeNoted = true;
    return 0;
}

// What closing a handle does besides closing it: the date the program set
// is kept (on an image: the archive bit and the time of a written file),
// and a written file's journal entry gets the size it ends with. 0, or -1
// when an image could not be brought up to date.
int FinishHandle(OpenFile& file, bool failed = false) {
    ApplyKeptTime(file);
    int result = ImageCloseFile(file.image, failed);
    if (file.journaledWrite) {
        JournalSetDetail(file.writtenEntry, std::to_string(SizeOf(file)) + " bytes");
    }
    if (file.changeNoted && file.image.volume == nullptr) {
        // An image's state is recorded at each commit instead (by its size
        // and time: reading the whole image at each close would cost too much).
        RollbackRecordLeft(file.hostPath);
    }
    return result;
}

void NoteWrite(OpenFile& file) {
    file.writtenSinceTimeSet = true;
    file.dirty = true;
    if (!file.journaledWrite) {
        file.journaledWrite = true;
        file.writtenEntry = JournalRecord(Change::kWritten, file.dosPath, file.hostPath);
        if (file.image.volume) {
            JournalMarkImage(file.writtenEntry);
        }
    }
}

// A write through a handle on a disk image: committed before it returns.
int WriteToImage(int handle, OpenFile& file, const void* buffer, unsigned count) {
    if (int refused = NoteChange(file)) {
        return Fail(refused);
    }
    int written = ImageWrite(file.image, buffer, count);
    if (written < 0) {
        return -1;
    }
    RollbackCountChange();
    if (written > 0) {
        NoteWrite(file);
        handles.lastWritten = handle;
        if (machine::Frontend* frontend = CurrentFrontend()) {
            frontend->FileWritten();
        }
    }
    SetLastError(static_cast<unsigned>(written) < count ? dos::kErrDiskFull : dos::kErrNone);
    return written;
}

int CreateFile(const char* path, unsigned attribute, bool exclusive) {
    ResolvedPath r;
    if (ResolvePath(path, 0, &r) != 0) {
        return -1;
    }
    if (int error = CheckFault(Fault::kCreate, r.drive)) {
        return Fail(error);
    }
    if ((attribute & (dos::kAttrDirectory | dos::kAttrVolume)) != 0) {
        return Fail(dos::kErrAccessDenied);
    }
    if (r.trailingSeparator && !r.isDirectory) {
        return Fail(dos::kErrPathNotFound);  // "NAME.EXT\" names no file
    }
    if (r.exists) {
        if (r.isDirectory) {
            return Fail(dos::kErrAccessDenied);
        }
        if (exclusive) {
            return Fail(dos::kErrFileExists);
        }
        if (r.readOnly) {
            return Fail(dos::kErrAccessDenied);
        }
    }
    if (CheckWritable(r.drive) != 0) {
        return -1;
    }
    if (FreeHandle() < 0) {
        return Fail(dos::kErrTooManyOpenFiles);
    }
    if (r.onImage) {
        ImageHandle image;
        if (ImageCreateFile(r, attribute, &image) != 0) {
            return -1;
        }
        JournalMarkImage(
            JournalRecord(Change::kCreated, r.dosPath, r.hostPath, r.exists ? "replaced" : ""));
        if ((attribute & dos::kAttrReadOnly) != 0) {
            JournalMarkImage(
                JournalRecord(Change::kAttributes, r.dosPath, r.hostPath, "read-only"));
        }
        int handle = Install(host::Fd(), r, dos::kOpenReadWrite, std::move(image));
        handles.files[handle].dirty = true;
        SetLastError(dos::kErrNone);
        return handle;
    }
    if (int error = RollbackBeforeCreate(r.hostPath, r.exists)) {
        return Fail(error);
    }
    int error = 0;
    host::Fd fd = host::Create(r.hostPath, exclusive, &error);
    if (!fd.Valid()) {
        return Fail(error == EEXIST ? dos::kErrFileExists
                                    : DosErrorFromHost(error, dos::kErrAccessDenied));
    }
    ++handles.sizeChanges;  // a file another handle holds may be cut to nothing
    if (r.exists) {
        AdjustFree(r.drive, -r.size);
    }
    if ((attribute & dos::kAttrReadOnly) != 0) {
        host::SetWritable(r.hostPath, false);  // the new handle stays writable
    }
    JournalRecord(Change::kCreated, r.dosPath, r.hostPath, r.exists ? "replaced" : "");
    if ((attribute & dos::kAttrReadOnly) != 0) {
        JournalRecord(Change::kAttributes, r.dosPath, r.hostPath, "read-only");
    }
    RollbackCountChange();
    int handle = Install(std::move(fd), r, dos::kOpenReadWrite);
    handles.files[handle].dirty = true;
    handles.files[handle].changeNoted = true;
    SetLastError(dos::kErrNone);
    return handle;
}

std::string DateText(time_t when) {
    struct tm local {};
    localtime_r(&when, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

int DosErrorFromHost(int hostError, int otherwise) {
    switch (hostError) {
        case ENOENT:
            return dos::kErrFileNotFound;
        case ENOTDIR:
            return dos::kErrPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELOOP:
            return dos::kErrAccessDenied;
        case EMFILE:
        case ENFILE:
            return dos::kErrTooManyOpenFiles;
        case ENOSPC:
            return dos::kErrDiskFull;
        default:
            return otherwise;
    }
}

void CloseAllHandles() {
    for (OpenFile& file : handles.files) {
        if (file.open) {
            (void)FinishHandle(file);  // the process ends: nobody is left to tell
        }
        file = OpenFile{};
    }
    handles.lastWritten = -1;
}

}  // namespace machine::internal

namespace dos {

using namespace machine::internal;
using machine::Change;
using machine::Fault;

int DosOpen(const char* path, int access) {
    access &= 0x07;  // the sharing and inheritance bits have no effect here
    if (access > kOpenReadWrite) {
        return Fail(kErrInvalidAccess);
    }
    ResolvedPath r;
    if (ResolvePath(path, 0, &r) != 0) {
        return -1;
    }
    if (int error = CheckFault(Fault::kOpen, r.drive)) {
        return Fail(error);
    }
    if (!r.exists || (r.trailingSeparator && !r.isDirectory)) {
        return Fail(r.trailingSeparator ? kErrPathNotFound : kErrFileNotFound);
    }
    if (r.isDirectory) {
        return Fail(kErrAccessDenied);
    }
    if (access != kOpenRead && r.readOnly) {
        return Fail(kErrAccessDenied);
    }
    if (FreeHandle() < 0) {
        return Fail(kErrTooManyOpenFiles);
    }
    if (r.onImage) {
        ImageHandle image;
        if (ImageOpenFile(r, &image) != 0) {
            return -1;
        }
        int handle = Install(machine::host::Fd(), r, access, std::move(image));
        SetLastError(kErrNone);
        return handle;
    }
    int error = 0;
    machine::host::OpenMode mode = access == kOpenRead    ? machine::host::kHostRead
                                   : access == kOpenWrite ? machine::host::kHostWrite
                                                          : machine::host::kHostReadWrite;
    machine::host::Fd fd = machine::host::OpenExisting(r.hostPath, mode, &error);
    if (!fd.Valid()) {
        return Fail(DosErrorFromHost(error, kErrAccessDenied));
    }
    int handle = Install(std::move(fd), r, access);
    SetLastError(kErrNone);
    return handle;
}

int DosCreate(const char* path, unsigned attribute) {
    return CreateFile(path, attribute, false);
}

int DosCreateNew(const char* path, unsigned attribute) {
    return CreateFile(path, attribute, true);
}

int DosRead(int handle, void* buffer, unsigned count) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    if (file->access == kOpenWrite) {
        return Fail(kErrAccessDenied);
    }
    if (CheckHandleDisk(*file, false) != 0) {
        return -1;
    }
    if (int error = CheckFault(Fault::kRead, file->drive)) {
        return Fail(error);
    }
    if (count == 0) {
        return 0;
    }
    if (file->image.volume) {
        return ImageRead(file->image, buffer, count);
    }
    int error = 0;
    int n = machine::host::Read(file->fd.Get(), buffer, count, &error);
    if (n < 0) {
        return Fail(kErrReadFault);
    }
    file->position += n;
    return n;
}

int DosWrite(int handle, const void* buffer, unsigned count) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    if (file->access == kOpenRead) {
        return Fail(kErrAccessDenied);
    }
    if (count == 0) {
        return 0;  // the run time's write of nothing; DosChangeSize sets sizes
    }
    if (CheckHandleDisk(*file, true) != 0 || CheckWritable(file->drive) != 0) {
        return -1;
    }
    if (int error = CheckFault(Fault::kWrite, file->drive)) {
        if (error == kErrDiskFull) {
            SetLastError(error);
            return 0;  // a full disk is a short write, not a failed call
        }
        return Fail(error);
    }
    if (file->image.volume) {
        return WriteToImage(handle, *file, buffer, count);
    }
    int fd = file->fd.Get();
    // How long the file is matters only to a disk whose free space the
    // machine keeps; on any other the write goes straight to the host.
    long long free = TrackedFree(file->drive);
    long long position = file->position;
    long long size = 0;
    unsigned allowed = count;
    if (free >= 0) {
        size = SizeOf(*file);
        long long growth = position + count - size;
        if (growth > free) {
            long long room = count - (growth - free);
            allowed = room > 0 ? static_cast<unsigned>(room) : 0;
        }
    }
    int written = 0;
    int error = 0;
    if (allowed > 0) {
        if (int refused = NoteChange(*file)) {
            return Fail(refused);
        }
        written = machine::host::Write(fd, buffer, allowed, &error);
        if (written == 0 && error != 0 && error != ENOSPC) {
            return Fail(kErrWriteFault);
        }
    }
    file->position += written;
    long long end = position + written;
    if (free >= 0 && written > 0 && end > size) {  // nothing written leaves a gap unmade
        AdjustFree(file->drive, end - size);
        SizeChanged(*file, end);
    } else if (free < 0 && written > 0) {
        if (file->sizeChange == handles.sizeChanges) {
            SizeChanged(*file, std::max(file->knownSize, end));
        } else {
            ++handles.sizeChanges;  // the length was not looked at: nobody knows it now
        }
    }
    if (written > 0) {
        RollbackCountChange();
        NoteWrite(*file);
        handles.lastWritten = handle;
        if (machine::Frontend* frontend = CurrentFrontend()) {
            frontend->FileWritten();
        }
    }
    SetLastError(static_cast<unsigned>(written) < count ? kErrDiskFull : kErrNone);
    return written;
}

long DosSeek(int handle, long offset, int origin) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    if (origin < kSeekSet || origin > kSeekEnd) {
        return Fail(kErrInvalidFunction);
    }
    if (int error = CheckFault(Fault::kSeek, file->drive)) {
        return Fail(error);
    }
    if (file->image.volume) {
        long long base = origin == kSeekSet   ? 0
                         : origin == kSeekCur ? file->image.position
                                              : ImageFileSize(file->image);
        long long target = base + offset;
        if (target < 0 || target > kLargestPosition) {
            return Fail(kErrInvalidFunction);
        }
        file->image.position = static_cast<uint32_t>(target);
        return static_cast<long>(target);
    }
    long long base = origin == kSeekSet ? 0 : origin == kSeekCur ? file->position : SizeOf(*file);
    long long target = base + offset;
    if (target < 0 || target > kLargestPosition) {
        return Fail(kErrInvalidFunction);
    }
    if (machine::host::Seek(file->fd.Get(), target, SEEK_SET) < 0) {
        return Fail(kErrInvalidFunction);
    }
    file->position = target;
    return static_cast<long>(target);
}

long DosTell(int handle) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    if (file->image.volume) {
        return static_cast<long>(file->image.position);
    }
    return static_cast<long>(file->position);
}

long DosFileLength(int handle) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    return static_cast<long>(SizeOf(*file));
}

int DosChangeSize(int handle, long size) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    if (file->access == kOpenRead) {
        return Fail(kErrAccessDenied);
    }
    if (size < 0 || size > kLargestPosition) {
        return Fail(kErrInvalidData);
    }
    if (CheckHandleDisk(*file, true) != 0 || CheckWritable(file->drive) != 0) {
        return -1;
    }
    if (int error = CheckFault(Fault::kChangeSize, file->drive)) {
        return Fail(error);
    }
    if (file->image.volume) {
        long long before = ImageFileSize(file->image);
        if (int refused = NoteChange(*file)) {
            return Fail(refused);
        }
        if (ImageChangeSize(file->image, static_cast<uint32_t>(size)) != 0) {
            return -1;
        }
        if (size != before) {
            RollbackCountChange();
            file->dirty = true;
            JournalMarkImage(JournalRecord(
                size < before ? Change::kCut : Change::kWritten, file->dosPath, file->hostPath,
                (size < before ? "to " : "extended to ") + std::to_string(size) + " bytes"));
        }
        SetLastError(kErrNone);
        return 0;
    }
    long long old = machine::host::StatFd(file->fd.Get()).size;
    long long free = TrackedFree(file->drive);
    if (free >= 0 && size - old > free) {
        return Fail(kErrDiskFull);
    }
    if (size != old) {
        if (int refused = NoteChange(*file)) {
            return Fail(refused);
        }
    }
    if (int error = machine::host::Truncate(file->fd.Get(), size)) {
        ++handles.sizeChanges;  // a failed change may still have moved the length
        return Fail(DosErrorFromHost(error, kErrWriteFault));
    }
    if (size != old) {
        RollbackCountChange();
    }
    SizeChanged(*file, size);
    AdjustFree(file->drive, size - old);
    if (size != old) {
        file->writtenSinceTimeSet = true;
        file->dirty = true;
        JournalRecord(size < old ? Change::kCut : Change::kWritten, file->dosPath, file->hostPath,
                      (size < old ? "to " : "extended to ") + std::to_string(size) + " bytes");
    }
    SetLastError(kErrNone);
    return 0;
}

namespace {

// Frees a closed handle's slot.
void ReleaseHandle(int handle) {
    handles.files[handle] = OpenFile{};
    if (handles.lastWritten == handle) {
        handles.lastWritten = -1;
    }
}

}  // namespace

int DosClose(int handle) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    int error = file->dirty ? CheckFault(Fault::kClose, file->drive) : 0;
    if (error != 0 && file->image.volume) {
        long long size = ImageFileSize(file->image);
        if (FinishHandle(*file, true) == 0 && size != file->sizeAtOpen) {
            JournalMarkImage(JournalRecord(
                Change::kCut, file->dosPath, file->hostPath,
                "to " + std::to_string(file->sizeAtOpen) + " bytes (a failed close)"));
        }
        ReleaseHandle(handle);
        return Fail(error);
    }
    if (error != 0) {
        // The directory entry was never updated: the file has the size it
        // had when opened, and no date set through the handle.
        long long size = machine::host::StatFd(file->fd.Get()).size;
        ++handles.sizeChanges;  // the file may be cut back under other handles
        if (size != file->sizeAtOpen &&
            machine::host::Truncate(file->fd.Get(), file->sizeAtOpen) == 0) {
            AdjustFree(file->drive, file->sizeAtOpen - size);
            JournalRecord(Change::kCut, file->dosPath, file->hostPath,
                          "to " + std::to_string(file->sizeAtOpen) + " bytes (a failed close)");
        }
        file->timeSet = false;
    }
    int finished = FinishHandle(*file);
    // A written file's last bytes may reach its disk only at the host's
    // close (a network disk, a quota): a close that fails there is a write
    // fault, as a failed close of a written file is on DOS.
    if (file->fd.Close() != 0 && file->dirty && error == 0 && finished == 0) {
        finished = Fail(kErrWriteFault);
    }
    ReleaseHandle(handle);
    if (error != 0) {
        return Fail(error);
    }
    return finished;
}

int DosGetFileTime(int handle, uint16_t* date, uint16_t* time) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    if (file->image.volume) {
        ImageFileTime(file->image, date, time);
        return 0;
    }
    machine::host::Status status = machine::host::StatFd(file->fd.Get());
    PackDosTime(status.modified, date, time);
    return 0;
}

int DosSetFileTime(int handle, uint16_t date, uint16_t time) {
    OpenFile* file = HandleAt(handle);
    if (file == nullptr) {
        return Fail(kErrInvalidHandle);
    }
    time_t when = 0;
    if (!UnpackDosTime(date, time, &when)) {
        return Fail(kErrInvalidData);
    }
    if (CheckHandleDisk(*file, true) != 0 || CheckWritable(file->drive) != 0) {
        return -1;
    }
    if (int error = CheckFault(Fault::kSetDate, file->drive)) {
        return Fail(error);
    }
    if (int refused = NoteChange(*file)) {
        return Fail(refused);
    }
    if (file->image.volume) {
        if (ImageSetFileTime(file->image, date, time) != 0) {
            return -1;
        }
        JournalMarkImage(
            JournalRecord(Change::kDateSet, file->dosPath, file->hostPath, DateText(when)));
        return 0;
    }
    if (int error = machine::host::SetModified(file->fd.Get(), when)) {
        return Fail(DosErrorFromHost(error, kErrAccessDenied));
    }
    RollbackCountChange();
    file->timeSet = true;
    file->setTime = when;
    file->writtenSinceTimeSet = false;
    JournalRecord(Change::kDateSet, file->dosPath, file->hostPath, DateText(when));
    return 0;
}

}  // namespace dos

namespace machine {

int OpenHostFileForReading(int hostFd, char letter, const char* dosPath) {
    internal::ResolvedPath r;
    char upper = dos::UpperNameChar(letter);
    if (upper < 'A' || upper > 'Z' || dosPath == nullptr ||
        std::strlen(dosPath) >= sizeof r.dosPath) {
        return -1;
    }
    r.drive = upper - 'A';
    if (internal::CheckReady(r.drive) != 0) {
        return -1;
    }
    int error = 0;
    host::Fd fd = host::DuplicateRegular(hostFd, &error);
    if (!fd.Valid()) {
        return -1;
    }
    std::memcpy(r.dosPath, dosPath, std::strlen(dosPath) + 1);
    r.hostPath = "/proc/self/fd/" + std::to_string(hostFd);  // for messages only
    // The position is the host descriptor's, shared with the caller's.
    long long position = host::Seek(fd.Get(), 0, SEEK_CUR);
    int handle = internal::Install(std::move(fd), r, dos::kOpenRead);
    if (handle >= 0) {
        internal::handles.files[handle].position = position < 0 ? 0 : position;
    }
    return handle;
}

WriteProgress CurrentWrite() {
    WriteProgress progress;
    if (internal::OpenFile* file = internal::HandleAt(internal::handles.lastWritten)) {
        progress.dosPath = file->dosPath;
        progress.bytes = internal::SizeOf(*file);
    }
    return progress;
}

}  // namespace machine
