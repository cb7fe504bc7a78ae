// The name and directory services of dos_files.h: delete, rename,
// attributes, access tests, make, remove and change directory, the current
// directory of each drive and the default drive.
#include "machine/dos_files.h"

#include <cstring>
#include <string>

#include "machine/dos_error.h"
#include "machine/dos_paths.h"
#include "machine/drive_table.h"
#include "machine/faults.h"
#include "machine/file_handles.h"
#include "machine/host_fs.h"
#include "machine/image_files.h"
#include "machine/journal.h"
#include "machine/rollback_internal.h"

namespace dos {

using namespace machine::internal;
using machine::Change;
using machine::Fault;

namespace {

constexpr int kMinimumLastDrive = 5;  // DOS reports at least A: to E:

// True when dir (a canonical "X:\A\B") is the current directory of a letter
// on the same device, or lies above one.
bool InUseAsCurrent(const ResolvedPath& dir) {
    // Skips the "X:\" of the canonical path, because currentDir is kept without drive and leading
    // backslash. For a root this leaves an empty string; both callers refuse roots before asking.
    const char* path = dir.dosPath + 3;
    size_t length = std::strlen(path);
    for (int i = 0; i < kDriveCount; ++i) {
        Drive* drive = DriveAt(i);
        // Every letter is looked at, not just the one in the path, since two letters can share one
        // floppy device and each keeps a current directory of its own.
        if (drive == nullptr || DeviceOf(i) != DeviceOf(dir.drive)) {
            continue;
        }
        const char* current = drive->currentDir;
        // A prefix counts only when it ends at a component boundary: "GAMES" matches the current
        // directories "GAMES" and "GAMES\SAVE", but not "GAMES2".
        if (std::strncmp(current, path, length) == 0 &&
            (current[length] == '\0' || current[length] == '\\')) {
            return true;
        }
    }
    return false;
}

// "NAME.EXT\" names a directory: for a file it is a path not found.
bool FileWithSeparator(const ResolvedPath& path) {
    return path.trailingSeparator && path.exists && !path.isDirectory;
}

// An existing file or directory other than a root, for the attribute
// services. 0, or -1 with the DOS error set.
int ResolveEntry(const char* path, ResolvedPath* r) {
    // When resolving fails the DOS error is already set, so -1 is passed on without another Fail
    // that would overwrite it.
    if (ResolvePath(path, 0, r) != 0) {
        return -1;
    }
    if (r->isRoot) {
        return Fail(kErrPathNotFound);
    }
    if (!r->exists) {
        return Fail(kErrFileNotFound);
    }
    if (FileWithSeparator(*r)) {
        return Fail(kErrPathNotFound);
    }
    return 0;
}

// The attribute bits a program set, for the journal: "read-only hidden".
std::string AttributeText(unsigned attribute) {
    std::string text;
    // The table's order is the order of the words, whatever bits are set. Bits it does not list
    // add nothing, so the directory bit alone reads as "normal".
    const std::pair<unsigned, const char*> names[] = {{kAttrReadOnly, "read-only"},
                                                      {kAttrHidden, "hidden"},
                                                      {kAttrSystem, "system"},
                                                      {kAttrArchive, "archive"}};
    for (const auto& [bit, name] : names) {
        if ((attribute & bit) != 0) {
            text += text.empty() ? name : std::string(" ") + name;
        }
    }
    return text.empty() ? "normal" : text;
}

}  // namespace

// Every refusal comes before the first change, so a failed check leaves disk, rollback data and
// journal as they were. The other changing services below follow the same plan: resolve, check,
// then either the image branch or the host branch.
int DosDelete(const char* path) {
    ResolvedPath r;
    if (ResolvePath(path, 0, &r) != 0) {
        return -1;
    }
    // Tested before existence, so a simulated delete fault is reported even for a file that is not
    // there.
    if (int error = CheckFault(Fault::kDelete, r.drive)) {
        return Fail(error);
    }
    if (!r.exists) {
        // A missing "X:\NAME\" is taken as a missing directory, hence path not found; a missing
        // "X:\NAME" is a missing file.
        return Fail(r.trailingSeparator ? kErrPathNotFound : kErrFileNotFound);
    }
    if (FileWithSeparator(r)) {
        return Fail(kErrPathNotFound);
    }
    // Comes before CheckWritable, which can raise a critical error: a directory or read-only file
    // is refused without calling the program's INT 24h handler.
    if (r.isDirectory || r.readOnly) {
        return Fail(kErrAccessDenied);
    }
    if (CheckWritable(r.drive) != 0) {
        return -1;
    }
    // Inside a disk image there is no host file per entry, so the host calls and the rollback
    // steps around them are skipped here; the journal record is marked as an image change instead.
    if (r.onImage) {
        if (ImageDelete(r) != 0) {
            return -1;
        }
        JournalMarkImage(JournalRecord(Change::kDeleted, r.dosPath, r.entryPath));
        return 0;
    }
    // Has to run while the file still exists, as after the unlink there is nothing left to
    // preserve. A nonzero result is the DOS error to report, and the file stays untouched.
    if (int refused = RollbackBeforeDelete(r.entryPath)) {
        return Fail(refused);
    }
    if (int error = machine::host::Unlink(r.entryPath)) {
        return Fail(DosErrorFromHost(error, kErrAccessDenied));
    }
    RollbackAfterChange(r.entryPath);
    // The size is negated because a deletion gives space back to the drive.
    AdjustFree(r.drive, -r.size);
    JournalRecord(Change::kDeleted, r.dosPath, r.entryPath);
    return 0;
}

int DosRename(const char* oldPath, const char* newPath) {
    ResolvedPath from;
    ResolvedPath to;
    if (ResolvePath(oldPath, 0, &from) != 0) {
        return -1;
    }
    if (int error = CheckFault(Fault::kRename, from.drive)) {
        return Fail(error);
    }
    if (!from.exists) {
        return Fail(kErrFileNotFound);
    }
    if (FileWithSeparator(from)) {
        return Fail(kErrPathNotFound);
    }
    if (ResolvePath(newPath, 0, &to) != 0) {
        return -1;
    }
    // A trailing backslash on the new name is accepted only when a directory gets a name not yet
    // in use. Renaming a file to "NEW\" gives path not found, and an existing target gives access
    // denied.
    if (to.trailingSeparator && !(from.isDirectory && !to.exists)) {
        return Fail(to.exists ? kErrAccessDenied : kErrPathNotFound);
    }
    if (to.drive != from.drive) {
        return Fail(kErrNotSameDevice);
    }
    if (from.isRoot || to.isRoot || to.exists) {
        return Fail(kErrAccessDenied);
    }
    size_t fromLength = std::strlen(from.dosPath);
    // With from "C:\A", the target "C:\A\B" is refused, while "C:\AB" passes because the character
    // after the prefix is 'B'. Indexing at fromLength stays within the string, since the equal
    // prefix proves the target is at least that long.
    if (from.isDirectory && std::strncmp(to.dosPath, from.dosPath, fromLength) == 0 &&
        to.dosPath[fromLength] == '\\') {
        return Fail(kErrAccessDenied);  // a directory into itself
    }
    // Current directories are stored as text, so renaming one, or a directory above it, would
    // leave a drive pointing at a name that no longer exists.
    if (from.isDirectory && InUseAsCurrent(from)) {
        return Fail(kErrAccessDenied);
    }
    if (CheckWritable(from.drive) != 0) {
        return -1;
    }
    if (from.onImage) {
        if (ImageRename(from, to) != 0) {
            return -1;
        }
        JournalMarkImage(
            JournalRecord(Change::kRenamed, from.dosPath, from.entryPath, to.dosPath, to.hostPath));
        return 0;
    }
    machine::host::Status target = machine::host::Stat(to.hostPath);
    if (target.exists || target.isSymlink) {
        // A host entry DOS cannot see (a link out of the drive, a device)
        // is never replaced by a rename.
        return Fail(kErrAccessDenied);
    }
    if (int refused = RollbackBeforeRename(from.entryPath, to.hostPath)) {
        return Fail(refused);
    }
    if (int error = machine::host::Rename(from.entryPath, to.hostPath)) {
        return Fail(DosErrorFromHost(error, kErrAccessDenied));
    }
    // A rename touches two names, so rollback is told about both: the old one that was left and
    // the new one that now holds the entry.
    RollbackRecordLeft(from.entryPath);
    RollbackAfterChange(to.hostPath);
    JournalRecord(Change::kRenamed, from.dosPath, from.entryPath, to.dosPath, to.hostPath);
    return 0;
}

int DosGetAttributes(const char* path, unsigned* attribute) {
    ResolvedPath r;
    if (ResolveEntry(path, &r) != 0) {
        return -1;
    }
    // A host entry has no stored DOS attribute byte, so below the answer is built: a directory
    // reads as just the directory bit, a file as archive, plus read-only where it applies.
    if (r.onImage) {
        *attribute = r.attribute;  // as stored: hidden, system, archive too
        return 0;
    }
    *attribute = r.isDirectory
                     ? unsigned{kAttrDirectory}
                     : unsigned{kAttrArchive} | (r.readOnly ? unsigned{kAttrReadOnly} : 0u);
    return 0;
}

int DosSetAttributes(const char* path, unsigned attribute) {
    ResolvedPath r;
    if (ResolveEntry(path, &r) != 0) {
        return -1;
    }
    // A file cannot be turned into a directory or volume label; for a directory these bits are let
    // through, so a value read by DosGetAttributes can be written back.
    if ((attribute & (kAttrDirectory | kAttrVolume)) != 0 && !r.isDirectory) {
        return Fail(kErrAccessDenied);
    }
    if (CheckWritable(r.drive) != 0) {
        return -1;
    }
    if (r.onImage) {
        if (ImageSetAttributes(r, attribute) != 0) {
            return -1;
        }
        JournalMarkImage(
            JournalRecord(Change::kAttributes, r.dosPath, r.hostPath, AttributeText(attribute)));
        return 0;
    }
    bool readOnly = (attribute & kAttrReadOnly) != 0;
    // Asking for hidden, system or archive on a host file therefore succeeds without effect, and
    // with nothing changed there is no rollback step or journal entry.
    if (r.isDirectory || readOnly == r.readOnly) {
        return 0;  // the host keeps only the read-only bit of a file
    }
    if (int refused = RollbackBeforeModify(r.hostPath)) {
        return Fail(refused);
    }
    if (int error = machine::host::SetWritable(r.hostPath, !readOnly)) {
        return Fail(DosErrorFromHost(error, kErrAccessDenied));
    }
    RollbackAfterChange(r.hostPath);
    JournalRecord(Change::kAttributes, r.dosPath, r.hostPath, readOnly ? "read-only" : "normal");
    return 0;
}

int DosAccess(const char* path, int mode) {
    ResolvedPath r;
    if (ResolvePath(path, 0, &r) != 0) {
        // Resolution errors are folded into file not found, except a drive that is not ready,
        // which the caller can still tell apart.
        int error = DosLastError();
        return Fail(error == kErrNotReady ? error : kErrFileNotFound);
    }
    if (!r.exists || FileWithSeparator(r)) {
        return Fail(kErrFileNotFound);
    }
    // Only the write bit of mode is examined; without it, existence is enough.
    if ((mode & kAccessWrite) != 0 && r.readOnly) {
        return Fail(kErrAccessDenied);
    }
    return 0;
}

int DosMakeDir(const char* path) {
    ResolvedPath r;
    if (ResolvePath(path, 0, &r) != 0) {
        return -1;
    }
    if (int error = CheckFault(Fault::kMakeDir, r.drive)) {
        return Fail(error);
    }
    if (r.exists) {
        return Fail(kErrAccessDenied);
    }
    // The 3 is the length of "X:\". The rest must stay below kCurrentDirSize to leave room for the
    // terminator, the same limit DosChangeDir applies.
    if (std::strlen(r.dosPath) - 3 >= kCurrentDirSize) {
        return Fail(kErrPathNotFound);  // it could never be made current
    }
    if (CheckWritable(r.drive) != 0) {
        return -1;
    }
    if (r.onImage) {
        if (ImageMakeDirectory(r) != 0) {
            return -1;
        }
        JournalMarkImage(JournalRecord(Change::kDirMade, r.dosPath, r.hostPath));
        return 0;
    }
    if (int refused = RollbackBeforeMakeDir(r.hostPath)) {
        return Fail(refused);
    }
    if (int error = machine::host::MakeDirectory(r.hostPath)) {
        return Fail(DosErrorFromHost(error, kErrAccessDenied));
    }
    RollbackAfterChange(r.hostPath);
    JournalRecord(Change::kDirMade, r.dosPath, r.hostPath);
    return 0;
}

int DosRemoveDir(const char* path) {
    ResolvedPath r;
    if (ResolvePath(path, 0, &r) != 0) {
        return -1;
    }
    if (!r.exists || !r.isDirectory) {
        return Fail(kErrPathNotFound);
    }
    if (r.isRoot) {
        return Fail(kErrAccessDenied);
    }
    if (InUseAsCurrent(r)) {
        return Fail(kErrCurrentDirectory);
    }
    if (CheckWritable(r.drive) != 0) {
        return -1;
    }
    if (r.onImage) {
        if (ImageRemoveDirectory(r) != 0) {
            return -1;
        }
        JournalMarkImage(JournalRecord(Change::kDirRemoved, r.dosPath, r.entryPath));
        return 0;
    }
    // Lists the host directory itself instead of searching through DOS names, so entries a DOS
    // program cannot see also count as contents.
    std::vector<std::string> names;
    machine::host::ListDirectory(r.hostPath, &names);
    if (!names.empty()) {
        return Fail(kErrAccessDenied);  // also host entries DOS cannot see
    }
    if (int refused = RollbackBeforeRemoveDir(r.entryPath)) {
        return Fail(refused);
    }
    if (int error = machine::host::RemoveDirectory(r.entryPath)) {
        return Fail(DosErrorFromHost(error, kErrAccessDenied));
    }
    RollbackAfterChange(r.entryPath);
    JournalRecord(Change::kDirRemoved, r.dosPath, r.entryPath);
    return 0;
}

int DosChangeDir(const char* path) {
    ResolvedPath r;
    if (ResolvePath(path, 0, &r) != 0) {
        // The target of a directory change is a directory, so a missing file is reported as a
        // missing path; other errors stay as ResolvePath set them.
        return DosLastError() == kErrFileNotFound ? Fail(kErrPathNotFound) : -1;
    }
    if (!r.exists || !r.isDirectory) {
        return Fail(kErrPathNotFound);
    }
    // Changes the current directory of the drive named in the path, not the default drive:
    // changing to "D:\WORK" while on C: leaves C: the default.
    Drive* drive = DriveAt(r.drive);
    const char* dir = r.dosPath + 3;  // after "X:\"
    size_t length = std::strlen(dir);
    if (length >= kCurrentDirSize) {
        return Fail(kErrPathNotFound);
    }
    // The added 1 copies the terminator, which fits because of the length check above. The root is
    // stored as an empty string.
    std::memcpy(drive->currentDir, dir, length + 1);
    return 0;
}

int DosGetCurrentDir(int drive, char* buffer, unsigned size) {
    // Drive numbers here are 1 for A:, with 0 for the default drive, while the drive table counts
    // from 0.
    int index = drive == 0 ? CurrentDrive() : drive - 1;
    Drive* record = DriveAt(index);
    if (record == nullptr) {
        return Fail(kErrInvalidDrive);
    }
    size_t length = std::strlen(record->currentDir);
    // The terminator needs a place too: "GAMES" takes a buffer of 6 bytes.
    if (buffer == nullptr || length + 1 > size) {
        return Fail(kErrInvalidData);
    }
    std::memcpy(buffer, record->currentDir, length + 1);
    return 0;
}

// Unlike DosGetCurrentDir, this counts from 0 for A:. A drive that does not exist leaves the
// default unchanged and sets no error; a caller finds out by asking DosCurrentDrive afterwards.
int DosSelectDrive(int drive) {
    if (DriveAt(drive) != nullptr) {
        SetCurrentDrive(drive);
    }
    int last = kMinimumLastDrive;
    // Gives the number of the highest letter in use, not a count of drives: A:, C: and H: give 8,
    // while A: and C: alone give the minimum of 5.
    for (int i = 0; i < kDriveCount; ++i) {
        if (DriveAt(i) != nullptr && i + 1 > last) {
            last = i + 1;
        }
    }
    return last;
}

int DosCurrentDrive() {
    return CurrentDrive();
}

}  // namespace dos
