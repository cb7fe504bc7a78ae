// DOS path resolution (see dos_paths.h): the drive part, the components
// (the current directory's, then the path's own) in canonical upper-case
// 8.3 form, the canonical DOS path, and the host lookup.
#include "machine/dos_paths.h"

#include <cstring>

#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/host_entries.h"
#include "machine/image_drive.h"

namespace machine::internal {

namespace {

constexpr int kMaxComponents = 64;  // a 127-character path has fewer

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The components of a path in canonical form, "." and ".." applied.
struct DosComponents {
    char names[kMaxComponents][kDosNameSize];
    int count = 0;
};

// Adds one component of size bytes at start (last: the path's last one,
// which may hold wildcards). 0, or the DOS error of a bad component.
int PushComponent(const char* start, size_t size, bool last, unsigned flags,
                  DosComponents* components) {
    int& count = components->count;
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
    char* name = components->names[count];
    for (size_t i = 0; i < size; ++i) {
        name[i] = DosUpper(start[i]);
    }
    name[size] = '\0';
    if (size > 1 && name[size - 1] == '.' && std::strchr(name, '.') == name + size - 1) {
        name[size - 1] = '\0';  // "NAME." is NAME without an extension
    }
    if (!ValidDosName(name, last && (flags & kResolveWildcards) != 0)) {
        return error;
    }
    if (IsDeviceName(name)) {
        return dos::kErrAccessDenied;
    }
    ++count;
    return 0;
}

// The drive a path names and the rest of it after the letter. 0, or the DOS
// error: a path on a letter that names no drive is a path not found (3),
// the answer of every DOS call that takes a path; only the calls that take
// a drive number answer "invalid drive" (15).
int ParseDrive(const char* path, size_t length, int* drive, const char** rest) {
    *drive = CurrentDrive();
    *rest = path;
    if (length >= 2 && path[1] == ':') {
        char letter = DosUpper(path[0]);
        if (letter < 'A' || letter > 'Z') {
            return dos::kErrPathNotFound;
        }
        *drive = letter - 'A';
        *rest = path + 2;
    }
    if (DriveAt(*drive) == nullptr) {
        return dos::kErrPathNotFound;
    }
    if (**rest == '\0' && *rest == path) {
        return dos::kErrFileNotFound;
    }
    return 0;
}

// The components of the drive's current directory (for a relative path)
// and then of the path after its drive letter. 0, or the DOS error.
int CollectComponents(const char* currentDir, const char* rest, unsigned flags,
                      DosComponents* components) {
    if (!IsSeparator(*rest)) {
        const char* cwd = currentDir;
        while (*cwd) {
            const char* end = cwd;
            while (*end && *end != '\\') {
                ++end;
            }
            if (int error =
                    PushComponent(cwd, static_cast<size_t>(end - cwd), false, flags, components)) {
                return error;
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
        if (int error = PushComponent(p, static_cast<size_t>(end - p), last, flags, components)) {
            return error;
        }
        p = end;
    }
    return 0;
}

// The canonical DOS form into out->dosPath, bounded by DOS's limits: false
// when the directory part or the whole path is too long for DOS.
bool CanonicalDosForm(int drive, const DosComponents& components, ResolvedPath* out) {
    std::string dos;
    dos += static_cast<char>('A' + drive);
    dos += ":\\";
    size_t directoryLength = 0;
    for (int i = 0; i < components.count; ++i) {
        if (i > 0) {
            dos += '\\';
        }
        if (i == components.count - 1) {
            directoryLength = dos.size() - 3 - (i > 0 ? 1 : 0);  // "A\B", not "A\B\"
        }
        dos += components.names[i];
    }
    if (directoryLength >= kCurrentDirSize || dos.size() >= kDosPathSize) {
        return false;
    }
    std::memcpy(out->dosPath, dos.c_str(), dos.size() + 1);
    out->drive = drive;
    return true;
}

}  // namespace

int ResolvePath(const char* path, unsigned flags, ResolvedPath* out) {
    *out = ResolvedPath{};
    if (path == nullptr) {
        return Fail(dos::kErrPathNotFound);
    }
    size_t length = strnlen(path, kDosPathSize);
    if (length >= kDosPathSize) {
        return Fail(dos::kErrPathNotFound);
    }
    int drive = 0;
    const char* rest = nullptr;
    if (int error = ParseDrive(path, length, &drive, &rest)) {
        return Fail(error);
    }
    if (CheckReady(drive) != 0) {
        return -1;
    }
    DosComponents components;
    if (int error = CollectComponents(DriveAt(drive)->currentDir, rest, flags, &components)) {
        return Fail(error);
    }
    out->trailingSeparator = length > 0 && IsSeparator(path[length - 1]);
    if (!CanonicalDosForm(drive, components, out)) {
        return Fail(dos::kErrPathNotFound);
    }
    Disk* disk = InsertedDisk(drive);
    if (int error = disk->volume != nullptr
                        ? LookUpImagePath(*disk, components.names, components.count, out)
                        : LookUpHostPath(disk->real, components.names, components.count, out)) {
        return Fail(error);
    }
    return 0;
}

}  // namespace machine::internal
