// The file list (see file_list.h).
#include "copy/file_list.h"

#include <cstdio>
#include <cstring>

#include "basics/bounded_text.h"
#include "copy/copy_engine.h"
#include "copy/dest_dirs.h"
#include "copy/disk_prompts.h"
#include "copy/drives.h"
#include "copy/path_utils.h"
#include "driver/setup_paths.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "machine/dos_names.h"
#include "machine/dos_process.h"

namespace {

// Copies a null-terminated array of rows in passes, one for each disk number from the smallest to
// the largest found. On each pass a row is turned into a search pattern, its disk is checked, and
// the row goes either to the plain copy or to the wildcard copy, which expands it into a list of
// names first. Both end in CopyOneFile with SourcePath and DestPath as the two bases. Prompts for
// a disk can change SourcePath, so full source names are built only after them. DISKNAME and
// CurrentSourceDisk must be set before a prompt, which relies on both.
constexpr char kAllFiles[] = "*.*";
constexpr char kRenameForbidden[] = "?*:.\\";
constexpr int kRenameExtensionMax = 3;
constexpr int kFirstMatchCapacity = 16;

// The names a wildcard row matched, collected before the first is copied.
struct MatchList {
    // One block of fixed-size names; it moves when the list grows, so no pointer into it may be
    // kept across AddMatch.
    char (*names)[kFoundNameSize];
    int count;
    int capacity;
};

void AddMatch(MatchList* list, const char* name) {
    if (list->count == list->capacity) {
        int capacity = list->capacity == 0 ? kFirstMatchCapacity : list->capacity * 2;
        auto* names = static_cast<char(*)[kFoundNameSize]>(
            dos::NearAlloc(static_cast<size_t>(capacity) * kFoundNameSize));
        if (names == nullptr) {
            FatalNoMemory();
        }
        if (list->names != nullptr) {
            std::memcpy(names, list->names, static_cast<size_t>(list->count) * kFoundNameSize);
            dos::NearFree(list->names);
        }
        list->names = names;
        list->capacity = capacity;
    }
    (void)BoundedStrCopy(list->names[list->count], name, kFoundNameSize);  // a found 8.3 name
    list->count++;
}

void FreeMatches(MatchList* list) {
    if (list->names != nullptr)
        dos::NearFree(list->names);
    *list = MatchList{nullptr, 0, 0};
}

[[noreturn]] void BadFullPath(const char* name) {
    SetVariable("SECTION", name);
    FatalError(kMsgBadFullPath, kExitBadFullPath);
    // The fatal exit does not come back; the process ends here regardless.
    dos::DosExit(kExitBadFullPath);
}

// first + second into out (kPathBufferSize bytes), or the fatal error
// naming the row.
void Concatenate(char* out, const char* first, const char* second, const char* row) {
    // The sum must stay below the buffer size to leave room for the terminating zero. No separator
    // is added, so a directory passed as first must already end in '\'.
    if (std::strlen(first) + std::strlen(second) >= kPathBufferSize)
        BadFullPath(row);
    std::strcpy(out, first);
    std::strcat(out, second);
}

void SetNumber(int number) {
    char text[12];
    std::snprintf(text, sizeof text, "%d", number);
    SetVariable("NUM", text);
}

// The destination directory of a name with a directory part: made when
// missing (a '\' at the very start is no directory part).
void EnsureDirectoryOf(const char* name) {
    const char* last = std::strrchr(name, '\\');
    if (last == nullptr || last == name)
        return;
    char directory[kPathBufferSize];
    char full[kPathBufferSize];
    size_t length = static_cast<size_t>(last - name) + 1;
    std::memcpy(directory, name, length);
    directory[length] = '\0';
    if (!JoinDestinationName(full, DestPath, directory))
        return;
    (void)EnsureDestDir(full);  // returns once the directory exists
}

// "*.EXT" with at most three characters that a name may hold; the new
// extension (".EXT") is what follows the '*'.
const char* RenameExtension(const InfListRow* row) {
    const char* text = row->text;
    // The tests run in this order so that an empty or one-character text is rejected before text +
    // 2 is read. "*.BAK" passes and yields ".BAK"; "*.TEXT" has four characters and is fatal.
    if (text == nullptr || text[0] != '*' || text[1] != '.' ||
        std::strlen(text + 2) > kRenameExtensionMax ||
        std::strpbrk(text + 2, kRenameForbidden) != nullptr) {
        FatalError(kMsgBadWildcardRename, kExitBadWildcardRename);
    }
    return text + 1;
}

// The name with its extension replaced by (or, without one, followed by)
// extension.
void Rename(char* name, const char* extension, const char* row) {
    char* end = name + std::strlen(name);
    // The backward scan stops at a separator, so a dot in a directory name is not taken for an
    // extension: with .BAK, SUB\A.TXT becomes SUB\A.BAK and SUB.X\README becomes SUB.X\README.BAK.
    char* p = end;
    while (p > name && p[-1] != '.' && p[-1] != '\\' && p[-1] != ':') p--;
    if (p > name && p[-1] == '.')
        *(--p) = '\0';
    if (std::strlen(name) + std::strlen(extension) >= kPathBufferSize)
        BadFullPath(row);
    std::strcat(name, extension);
}

// Whether the row's disk is in front of the copy engine.
bool DiskPresent(const char* pattern, bool nonVital) {
    // In this mode the source disk is not asked for here; a wildcard row asks for it just before
    // its search.
    if (SameDriveMode(SourcePath, DestPath))
        return true;
    FileFindRecord found;
    // The drive is probed before the search, so a drive that does not respond goes straight to the
    // prompt.
    if (DiskReady(SourcePath[0]) && FileFindFirst(JoinPath(SourcePath, pattern), 0, &found) == 0)
        return true;
    // A fixed source drive lets the user type a directory, a removable one asks for another disk.
    // False comes back only when a non-vital file is ignored.
    return PromptSourceDisk(!DriveIsRemovable(SourcePath[0]), pattern, nonVital) == 1;
}

// The destination name of a row without wildcards (kPathBufferSize bytes):
// the quoted text of a Rename or Append row, else the row's name; FlatDest
// keeps what follows the last '\'.
void PlainDestination(const InfListRow* row, int16_t flags, char* destination) {
    const char* name = row->name;
    if ((flags & (kCopyRename | kCopyAppend)) != 0 && row->text != nullptr && row->text[0] != '\0')
        name = row->text;
    if (!BoundedStrCopy(destination, name, kPathBufferSize))
        BadFullPath(name);
    if ((flags & kCopyFlatDest) != 0) {
        const char* last = std::strrchr(destination, '\\');
        if (last != nullptr && last[1] != '\0')
            std::memmove(destination, last + 1, std::strlen(last + 1) + 1);
    }
}

// The sub-directory part of a wildcard pattern (up to and including its
// last '\', unless that is its first character), or "".
void PatternDirectory(const char* pattern, char* subdirectory) {
    subdirectory[0] = '\0';
    const char* last = std::strrchr(pattern, '\\');
    if (last != nullptr && last != pattern) {
        size_t length = static_cast<size_t>(last - pattern) + 1;
        std::memcpy(subdirectory, pattern, length);
        subdirectory[length] = '\0';
    }
}

// The row's source pattern (kPathBufferSize bytes): a directory row's name
// followed by "*.*". True for a directory row.
bool RowPattern(const InfListRow* row, char* pattern) {
    size_t length = std::strlen(row->name);
    bool directoryRow = length > 0 && row->name[length - 1] == '\\';
    Concatenate(pattern, row->name, directoryRow ? kAllFiles : "", row->name);
    return directoryRow;
}

// Every row's destination is checked before the first file is copied, as
// the copy will join it (a wildcard row by its sub-directory; the names it
// finds are its own): a name that leaves DestPath or does not fit ends
// setup before anything is copied, never half-way through.
void CheckDestinationNames(InfListRow* const* rows) {
    for (InfListRow* const* entry = rows; *entry != nullptr; entry++) {
        const InfListRow* row = *entry;
        int16_t flags = row->number < 0 ? 0 : row->number;
        if ((flags & kCopySkip) != 0)
            continue;
        char pattern[kPathBufferSize];
        bool directoryRow = RowPattern(row, pattern);
        char destination[kPathBufferSize];
        if (!dos::HasWildcard(pattern))
            PlainDestination(row, flags, destination);
        else if (!directoryRow)
            PatternDirectory(pattern, destination);
        else
            continue;
        char joined[kPathBufferSize];
        if (destination[0] != '\0')
            (void)JoinDestinationName(joined, DestPath, destination);  // refuses, or joins
    }
}

void CopyPlainRow(const InfListRow* row, const char* pattern, int16_t flags) {
    char destination[kPathBufferSize];
    PlainDestination(row, flags, destination);
    char joined[kPathBufferSize];
    if (!JoinDestinationName(joined, DestPath, destination))
        return;
    EnsureDirectoryOf(destination);
    CopyOneFile(SourcePath, pattern, DestPath, destination, flags);
}

void CopyWildcardRow(const InfListRow* row, const char* pattern, bool directoryRow, int16_t flags) {
    char subdirectory[kPathBufferSize];
    PatternDirectory(pattern, subdirectory);
    if (!directoryRow && subdirectory[0] != '\0')
        EnsureDirectoryOf(subdirectory);
    const char* extension = nullptr;
    if ((flags & kCopyRename) != 0) {
        extension = RenameExtension(row);
        if (extension == nullptr)
            return;
    }

    // Every match is collected first: the disk swaps and searches of the
    // copies would disturb the shared search.
    // The destination disk was asked for last: the prompt names the source
    // disk again.
    if (SameDriveMode(SourcePath, DestPath)) {
        SetVariable("DISKNAME", SourceDiskName(CurrentSourceDisk()));
        // Vital: it returns only with the disk in (or ends setup).
        (void)PromptSourceDisk(false, pattern, false);
    }
    char search[kPathBufferSize];
    Concatenate(search, SourcePath, pattern, row->name);
    MatchList matches = {nullptr, 0, 0};
    FileFindRecord found;
    for (int result = FileFindFirst(search, 0, &found); result == 0;
         result = FileFindNext(&found)) {
        AddMatch(&matches, found.name);
    }

    for (int i = 0; i < matches.count; i++) {
        char source[kPathBufferSize];
        char destination[kPathBufferSize];
        char check[kPathBufferSize];
        Concatenate(source, subdirectory, matches.names[i], row->name);
        Concatenate(check, SourcePath, source, row->name);
        if (directoryRow)
            Concatenate(destination, "", matches.names[i], row->name);
        else
            Concatenate(destination, subdirectory, matches.names[i], row->name);
        if (extension != nullptr)
            Rename(destination, extension, row->name);
        if (!JoinDestinationName(check, DestPath, destination))
            break;
        CopyOneFile(SourcePath, source, DestPath, destination, flags);
    }
    FreeMatches(&matches);
}

}  // namespace

void CopyFileList(InfListRow* const* rows) {
    int count = 0;
    int smallest = 0;
    int largest = -1;
    for (InfListRow* const* row = rows; *row != nullptr; row++) {
        int disk = (*row)->disk;
        if (count == 0 || disk < smallest)
            smallest = disk;
        if (count == 0 || disk > largest)
            largest = disk;
        count++;
    }
    SetNumber(count);
    SetVariable("SPATH", SourcePath);
    SetVariable("DPATH", DestPath);
    CheckDestinationNames(rows);

    int taken = 0;
    for (int disk = smallest; disk <= largest; disk++) {
        bool firstOfDisk = true;
        for (InfListRow* const* entry = rows; *entry != nullptr; entry++) {
            const InfListRow* row = *entry;
            if (row->disk != disk)
                continue;
            SetNumber(count - taken);
            taken++;
            int16_t flags = row->number < 0 ? 0 : row->number;
            if ((flags & kCopySkip) != 0)
                continue;

            char pattern[kPathBufferSize];
            bool directoryRow = RowPattern(row, pattern);

            if (firstOfDisk) {
                SetVariable("DISKNAME", SourceDiskName(disk));
                SetCurrentSourceDisk(static_cast<int16_t>(disk));
                if (!DiskPresent(pattern, (flags & kCopyNonVital) != 0))
                    continue;
                firstOfDisk = false;
            }
            if (dos::HasWildcard(pattern))
                CopyWildcardRow(row, pattern, directoryRow, flags);
            else
                CopyPlainRow(row, pattern, flags);
        }
    }
}
