// Joining, searching, splitting and packed names of DOS paths (see
// path_utils.h).
#include "copy/path_utils.h"

#include <cstring>

#include "machine/dos_files.h"
#include "machine/dos_names.h"
#include "machine/dos_process.h"

namespace {

struct PathUtilsState {
    char joined[kPathBufferSize];
    char found[kPathBufferSize];
    char splitDrive[kSplitDriveSize];
    char splitDirectory[kSplitPartSize];
    char splitBaseName[kSplitPartSize];
    char splitExtension[kSplitPartSize];
    // FindOnPath's existence test of a wildcard name searches here, so the
    // search of the shared area is left as it was.
    dos::FindData probeArea;
};

constexpr PathUtilsState kPathUtilsInitial{};
PathUtilsState pathUtils = kPathUtilsInitial;

// Copies length characters of text into buffer (size bytes), cut to fit.
// 1 when it fitted.
int CopyPart(char* buffer, int size, const char* text, size_t length) {
    int fits = 1;
    if (length > static_cast<size_t>(size - 1)) {
        length = static_cast<size_t>(size - 1);
        fits = 0;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return fits;
}

// Appends text to buffer (size bytes, holding length characters) when it
// fits; 0 leaves the buffer as it was.
int Append(char* buffer, size_t* length, size_t size, const char* text, size_t textLength) {
    if (textLength >= size - *length)
        return 0;
    std::memcpy(buffer + *length, text, textLength);
    *length += textLength;
    buffer[*length] = '\0';
    return 1;
}

// DOS's access() takes no wildcards: a pattern is tested with a search of
// ordinary files in the probe's own area.
bool Exists(const char* path) {
    if (dos::HasWildcard(path))
        return dos::DosFindFirst(path, 0, &pathUtils.probeArea) == 0;
    return dos::DosAccess(path, dos::kAccessExists) == 0;
}

// found := drive and directory of path; 0 when they do not fit.
int KeepDriveAndDirectory(const char* path) {
    char* drive = nullptr;
    char* directory = nullptr;
    if (SplitPath(path, &drive, &directory, nullptr, nullptr) == 0)
        return 0;
    size_t length = 0;
    pathUtils.found[0] = '\0';
    return Append(pathUtils.found, &length, sizeof pathUtils.found, drive, std::strlen(drive)) &&
           Append(pathUtils.found, &length, sizeof pathUtils.found, directory,
                  std::strlen(directory));
}

// The current drive and directory followed by name, into candidate; 0 when
// it does not fit.
int InCurrentDirectory(const char* name, char* candidate, size_t size) {
    char directory[kPathBufferSize];
    if (dos::DosGetCurrentDir(0, directory, sizeof directory) != 0)
        return 0;
    const char root[] = {static_cast<char>('A' + dos::DosCurrentDrive()), ':', '\\', '\0'};
    size_t length = 0;
    candidate[0] = '\0';
    if (!Append(candidate, &length, size, root, 3) ||
        !Append(candidate, &length, size, directory, std::strlen(directory))) {
        return 0;
    }
    if (directory[0] != '\0' && !Append(candidate, &length, size, "\\", 1))
        return 0;
    return Append(candidate, &length, size, name, std::strlen(name));
}

}  // namespace

void ResetPathUtils() {
    pathUtils = kPathUtilsInitial;
}

char* JoinPath(const char* directory, const char* name) {
    size_t length = 0;
    pathUtils.joined[0] = '\0';
    if (!Append(pathUtils.joined, &length, sizeof pathUtils.joined, directory,
                std::strlen(directory)) ||
        !Append(pathUtils.joined, &length, sizeof pathUtils.joined, name, std::strlen(name))) {
        pathUtils.joined[0] = '\0';
    }
    return pathUtils.joined;
}

int JoinPathInto(char* out, const char* directory, const char* name) {
    const bool joined = BoundedStrCopy(out, JoinPath(directory, name), kPathBufferSize) != 0;
    return joined && out[0] != '\0' ? 1 : 0;
}

namespace {

int CopyFound(const dos::FindData* area, FileFindRecord* record) {
    record->attribute = area->attribute;
    record->time = area->time;
    record->date = area->date;
    record->size = area->size;
    std::memcpy(record->name, area->name, sizeof record->name);
    record->name[sizeof record->name - 1] = '\0';
    return 0;
}

}  // namespace

int FileFindFirst(const char* pattern, unsigned attributes, FileFindRecord* record) {
    if (dos::DosFindFirst(pattern, attributes, nullptr) != 0)
        return dos::DosLastError();
    return CopyFound(dos::DosSharedTransferArea(), record);
}

int FileFindNext(FileFindRecord* record) {
    if (dos::DosFindNext(nullptr) != 0)
        return dos::DosLastError();
    return CopyFound(dos::DosSharedTransferArea(), record);
}

const char* FindOnPath(const char* name) {
    char candidate[kPathBufferSize];
    if (Exists(name) && InCurrentDirectory(name, candidate, sizeof candidate))
        return KeepDriveAndDirectory(candidate) ? pathUtils.found : nullptr;
    const char* path = dos::DosGetEnv("PATH");
    if (path == nullptr)
        return nullptr;
    const size_t nameLength = std::strlen(name);
    for (const char* entry = path; *entry != '\0';) {
        const char* end = std::strchr(entry, ';');
        size_t entryLength = end != nullptr ? static_cast<size_t>(end - entry) : std::strlen(entry);
        // Empty entries (";;", a trailing ';') name no directory.
        if (entryLength > 0) {
            char last = entry[entryLength - 1];
            size_t length = 0;
            candidate[0] = '\0';
            bool fits = Append(candidate, &length, sizeof candidate, entry, entryLength) &&
                        (last == '\\' || last == '/' || last == ':' ||
                         Append(candidate, &length, sizeof candidate, "\\", 1)) &&
                        Append(candidate, &length, sizeof candidate, name, nameLength);
            if (fits && Exists(candidate))
                return KeepDriveAndDirectory(candidate) ? pathUtils.found : nullptr;
        }
        if (end == nullptr)
            break;
        entry = end + 1;
    }
    return nullptr;
}

int SplitPath(const char* path, char** drive, char** directory, char** baseName, char** extension) {
    const char* p = path != nullptr ? path : "";
    int fits = 1;
    pathUtils.splitDrive[0] = '\0';
    if (p[0] != '\0' && p[1] == ':') {
        fits &= CopyPart(pathUtils.splitDrive, kSplitDriveSize, p, 2);
        p += 2;
    }
    const char* lastSeparator = nullptr;
    for (const char* q = p; *q != '\0'; q++) {
        if (*q == '\\' || *q == '/')
            lastSeparator = q;
    }
    if (lastSeparator != nullptr) {
        fits &= CopyPart(pathUtils.splitDirectory, kSplitPartSize, p,
                         static_cast<size_t>(lastSeparator - p + 1));
        p = lastSeparator + 1;
    } else {
        pathUtils.splitDirectory[0] = '\0';
    }
    const char* dot = std::strrchr(p, '.');
    if (dot != nullptr) {
        fits &= CopyPart(pathUtils.splitBaseName, kSplitPartSize, p, static_cast<size_t>(dot - p));
        fits &= CopyPart(pathUtils.splitExtension, kSplitPartSize, dot, std::strlen(dot));
    } else {
        fits &= CopyPart(pathUtils.splitBaseName, kSplitPartSize, p, std::strlen(p));
        pathUtils.splitExtension[0] = '\0';
    }
    if (drive != nullptr)
        *drive = pathUtils.splitDrive;
    if (directory != nullptr)
        *directory = pathUtils.splitDirectory;
    if (baseName != nullptr)
        *baseName = pathUtils.splitBaseName;
    if (extension != nullptr)
        *extension = pathUtils.splitExtension;
    return fits;
}

int PackedName(const char* name, char* out, int outSize) {
    if (outSize <= 0)
        return 0;
    const size_t size = static_cast<size_t>(outSize);
    size_t length = std::strlen(name);
    // Only the file name is packed: a dot in a directory name is left alone.
    size_t start = length;
    while (start > 0 && name[start - 1] != '\\' && name[start - 1] != '/' && name[start - 1] != ':')
        start--;
    const char* dot = std::strchr(name + start, '.');
    const char* suffix = "";
    if (dot == nullptr)
        suffix = ".$";
    else if (length - static_cast<size_t>(dot - name) < 4)
        suffix = "$";
    size_t total = length + std::strlen(suffix);
    if (total >= size) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, name, length);
    std::memcpy(out + length, suffix, std::strlen(suffix) + 1);
    if (suffix[0] == '\0') {
        // Both places are the same one in an 8.3 name; a longer extension
        // gets two '$' (A.LONG gives A.LO$$), as the disks are laid out.
        out[length - 1] = '$';
        out[dot - name + 3] = '$';
    }
    return 1;
}
