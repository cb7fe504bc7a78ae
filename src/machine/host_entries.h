// The host file layer under a drive: which host entries DOS sees (valid 8.3
// names in some letter case, not leading out of the drive's root) and the
// lookup of a canonical DOS path's components among them. A drive backed by
// something other than a host directory would answer these instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/dos_paths.h"
#include "machine/drive_table.h"

namespace machine::internal {

// One visible entry of a host directory, as DOS sees it.
struct VisibleEntry {
    char name[kDosNameSize];
    std::string hostPath;   // a link's target
    std::string entryPath;  // the entry in its host directory
    bool isDirectory;
    bool readOnly;
    long long size;
    long long modified;
    // An entry of a disk image carries its stored attribute, date and time.
    bool fromImage = false;
    uint8_t attribute = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
};
// The entries of a host directory inside the drive whose root is root that
// DOS can see: valid 8.3 names, not leading out of the root; the first in
// sorted order of names that differ only in case.
void ListVisible(const std::string& hostDirectory, const std::string& root,
                 std::vector<VisibleEntry>* entries);
// The one entry ListVisible would list under name (a valid upper-case 8.3
// name without wildcards), found without looking at the others.
bool FindVisible(const std::string& hostDirectory, const std::string& root, const char* name,
                 VisibleEntry* entry);

// Finds the components of a canonical DOS path (upper-case 8.3 names, the
// last one possibly with wildcards) below the host directory root and fills
// the host fields of out: every component before the last must be a visible
// directory; the last need not exist (out->exists tells). 0, or the DOS
// error kErrPathNotFound.
int LookUpHostPath(const std::string& root, const char (*components)[kDosNameSize], int count,
                   ResolvedPath* out);

}  // namespace machine::internal
