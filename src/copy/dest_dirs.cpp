// The destination directories (see dest_dirs.h).
#include "copy/dest_dirs.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "copy/copy_engine.h"
#include "copy/copy_error.h"
#include "copy/disk_prompts.h"
#include "copy/drives.h"
#include "copy/path_utils.h"
#include "driver/setup_paths.h"
#include "inf/fatal.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:\" then components, ending in '\'; no "..", no ':' after the drive.
bool IsFullPath(const char* path) {
    size_t length = std::strlen(path);
    // The shortest form is a root such as "C:\", three characters. The upper bound leaves room for
    // the terminator, which MakeFullPath's unchecked strcpy depends on.
    if (length < 3 || length >= kPathBufferSize || !IsLetter(path[0]) || path[1] != ':' ||
        path[2] != '\\' || path[length - 1] != '\\') {
        return false;
    }
    if (std::strchr(path + 2, ':') != nullptr)
        return false;
    // Only a whole component counts: "C:\A\..\" is refused, while "C:\..A\" passes.
    for (const char* p = path + 2; *p != '\0'; p++) {
        if (p[0] == '\\' && p[1] == '.' && p[2] == '.' && (p[3] == '\\' || p[3] == '\0'))
            return false;
    }
    return true;
}

}  // namespace

int MakeFullPath(const char* path) {
    if (!IsFullPath(path)) {
        SetVariable("SECTION", path);
        FatalError(kMsgBadFullPath, kExitBadFullPath);
    }
    char work[kPathBufferSize];
    std::strcpy(work, path);
    // The root of the path's own drive, whatever drive is current.
    const char root[4] = {work[0], ':', '\\', '\0'};
    if (dos::DosChangeDir(root) != 0)
        return 0;
    // Starts after "X:\" and cuts the path at each later separator in turn: "C:\A\B\" handles
    // "C:\A", then "C:\A\B". A bare root has nothing left to walk and succeeds at once.
    for (char* p = work + 3; *p != '\0'; p++) {
        if (*p != '\\')
            continue;
        *p = '\0';
        // Entering comes first, so an existing directory is never made again. A new one must also
        // be entered before it counts, which leaves it current.
        bool entered = dos::DosChangeDir(work) == 0;
        if (!entered && dos::DosMakeDir(work) == 0)
            entered = dos::DosChangeDir(work) == 0;
        *p = '\\';
        if (!entered)
            return 0;
    }
    return 1;
}

int EnsureDestDir(const char* directory) {
    // The directory often comes from JoinPath's shared buffer, which the
    // search below reuses.
    char target[kPathBufferSize];
    if (!BoundedStrCopy(target, directory, kPathBufferSize)) {
        SetVariable("SECTION", directory);
        FatalError(kMsgBadFullPath, kExitBadFullPath);
    }
    SavedVariable dpath = SaveVariable("DPATH");
    SavedVariable diskName = SaveVariable("DISKNAME");
    // One removable drive for both: the directory goes on the destination
    // disk.
    if (SameDriveMode(SourcePath, DestPath)) {
        SetVariable("DISKNAME", DestDiskName(kSameDriveDestDisk));
        PromptDestDisk();
    }
    SetVariable("DPATH", "");
    for (;;) {
        FileFindRecord found;
        char pattern[kPathBufferSize];
        if ((JoinPathInto(pattern, target, "*.*") && FileFindFirst(pattern, 0, &found) == 0) ||
            MakeFullPath(target))
            break;
        SetVariable("DPATH", target);
        // Vital: only retry comes back; leaving setup does not return.
        (void)CopyError(kCopyErrorCreateDir, false);
    }
    RestoreVariable("DPATH", dpath);
    RestoreVariable("DISKNAME", diskName);
    return 1;
}

int PrepareDestination(const char* path) {
    int remembered = dos::DosCurrentDrive();
    int requested = IsLetter(path[0]) ? (path[0] & ~0x20) - 'A' : -1;
    // Selecting answers the number of drives, not whether it worked: the
    // drive read back tells.
    if (requested >= 0)
        (void)dos::DosSelectDrive(requested);
    if (requested < 0 || dos::DosCurrentDrive() != requested) {
        (void)dos::DosSelectDrive(remembered);
        FatalError(kMsgUnknownError, kExitNoDestDrive);
    }
    SetVariable("DPATH", path);
    const char* last = std::strrchr(path, '\\');
    if (last == nullptr || last - path != 2)
        (void)EnsureDestDir(path);          // returns once the directory exists
    (void)dos::DosSelectDrive(remembered);  // the drive current before
    return 1;
}
