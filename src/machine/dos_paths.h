// The resolution of DOS paths on the virtual drives: the drive a path names,
// its canonical DOS form ("C:\DIR\NAME.EXT", bounded by DOS's limits) and the
// host entry it comes to (through host_entries).
#pragma once

#include <cstdint>
#include <string>

#include "machine/drive_table.h"
#include "machine/fat_volume.h"

namespace machine::internal {

enum ResolveFlags : unsigned { kResolveWildcards = 1 };

struct ResolvedPath {
    int drive = 0;                    // the letter named (0 = A)
    char dosPath[kDosPathSize] = {};  // "C:\DIR\NAME.EXT", "C:\" for a root
    char name[kDosNameSize] = {};     // the last component, "" for a root
    std::string hostPath;             // the entry (a link's target), or where a new one would go
    std::string entryPath;            // the host entry itself (a link, not its target)
    std::string hostDirectory;        // the host directory that holds it
    bool exists = false;
    bool isDirectory = false;
    bool isRoot = false;
    bool readOnly = false;  // a file without host write bits
    long long size = 0;
    long long modified = 0;
    bool trailingSeparator = false;  // "X:\DIR\" or "X:\"
    // On a disk image (hostPath and entryPath then name the image file):
    // the entry's slot, the directory that holds it (0: the root) and, for
    // a directory, its own first cluster (0 for the root).
    bool onImage = false;
    fat::DirEntry imageEntry;
    uint32_t imageDirectory = 0;
    uint32_t imageCluster = 0;
    uint8_t attribute = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
};

// Resolves a DOS path on the virtual drives. The last component need not
// exist (exists tells); the directories before it must. 0, or -1 with
// kErrPathNotFound (also for a letter that names no drive),
// kErrFileNotFound, kErrAccessDenied (a device name) or kErrNotReady.
int ResolvePath(const char* path, unsigned flags, ResolvedPath* out);

}  // namespace machine::internal
