// SourcePath, DestPath and the disk-path table (see setup_paths.h).
#include "driver/setup_paths.h"

#include <cstring>

#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"

namespace {

// One record holds both paths and the disk table, and the public names are const references bound
// to its fields, so they show each change at once. BuildDiskPathTable takes its rows from the
// script's lists, which must be loaded before it runs; DiskPath then looks a path up by disk
// number.
struct SetupPaths {
    char sourcePath[kPathBufferSize];
    char destPath[kPathBufferSize];
    const char** diskPathTable;
    int diskPathLast;
    InfListRow** netSetupRows;
};

constexpr SetupPaths kSetupPathsInitial = {"A:", "B:", nullptr, -1, nullptr};
SetupPaths setupPaths = kSetupPathsInitial;

}  // namespace

const char (&SourcePath)[kPathBufferSize] = setupPaths.sourcePath;
const char (&DestPath)[kPathBufferSize] = setupPaths.destPath;
const char* const* const& DiskPathTable = setupPaths.diskPathTable;
const int& DiskPathLast = setupPaths.diskPathLast;
InfListRow* const* const& NetSetupRows = setupPaths.netSetupRows;

void ResetSetupPaths() {
    // Assigning over the same object keeps the references above valid; the old table is dropped,
    // not freed.
    setupPaths = kSetupPathsInitial;
}

namespace {
constexpr int kNetSetupList = 2;
constexpr int kMinimumDiskNumber = 25;
}  // namespace

void BuildDiskPathTable() {
    const InfList* netsetup =
        (Lists != nullptr && ListCount > kNetSetupList) ? Lists[kNetSetupList] : nullptr;
    setupPaths.netSetupRows = FlattenList(netsetup);
    if (NetSetupRows == nullptr)
        return;
    // Must come before the sizing, which uses MaxDiskNumber: at 25 the table has 27 entries, disks
    // 0 to 25 and a closing null.
    RaiseMaxDiskNumber(kMinimumDiskNumber);
    // Sized in long: MaxDiskNumber + 2 cannot wrap.
    long entries = static_cast<long>(MaxDiskNumber) + 2;
    const char** table =
        static_cast<const char**>(dos::NearAlloc(entries * static_cast<long>(sizeof(char*))));
    if (table == nullptr) {
        FatalError(kMsgTooManyDisks, kExitProgrammingError);
    }
    // A disk that no row names must read as null in DiskPath.
    for (long i = 0; i < entries; i++) table[i] = nullptr;
    long highest = -1;
    for (long i = 0; NetSetupRows[i] != nullptr; i++) {
        long disk = NetSetupRows[i]->disk;
        if (disk < 0 || disk > MaxDiskNumber) {
            FatalError(kMsgBadDiskNumber, kExitProgrammingError);
        }
        table[disk] = NetSetupRows[i]->text;  // a later row for a disk replaces an earlier one
        if (disk > highest)
            highest = disk;
    }
    // highest is at most MaxDiskNumber, so this index never passes the extra entry; with no rows
    // it is entry 0.
    table[highest + 1] = nullptr;
    setupPaths.diskPathTable = table;
    setupPaths.diskPathLast = MaxDiskNumber;
}

const char* DiskPath(int disk) {
    if (DiskPathTable == nullptr || disk < 0 || disk > DiskPathLast)
        return nullptr;
    const char* path = DiskPathTable[disk];
    // An empty path counts as none, so callers need test only for null.
    return (path != nullptr && path[0] != '\0') ? path : nullptr;
}

namespace {

int SetPath(char* buffer, const char* path) {
    size_t length = std::strlen(path);
    // 143 characters fit with the terminator; 144 are refused and the buffer stays untouched.
    if (length >= static_cast<size_t>(kPathBufferSize))
        return 0;
    // memmove, since path may point into the buffer itself, as SourcePath and DestPath do.
    std::memmove(buffer, path, length + 1);
    return 1;
}

}  // namespace

int SetSourcePath(const char* path) {
    return SetPath(setupPaths.sourcePath, path);
}

int SetDestPath(const char* path) {
    return SetPath(setupPaths.destPath, path);
}
