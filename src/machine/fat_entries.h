// Directory changes on a FAT volume, as DOS makes them: a new entry in the
// first free slot (bytes 12 to 21 zeroed), a new directory with "." and
// ".." first in its zeroed cluster ("..": cluster 0 under the root), delete
// by E5 with the chain freed, rename and move between directories. Used by
// the image drives' DOS services and by the authoring tool that writes
// distribution images.
#pragma once

#include <cstdint>

#include "machine/fat_volume.h"

namespace machine::fat {

// A new entry name11 in dir with the attribute, date and time; cluster 0
// and size 0. kFull for a full root directory or disk.
FatError CreateEntry(Volume& volume, uint32_t dir, const char name11[11], uint8_t attribute,
                     uint16_t date, uint16_t time, DirEntry* out);
// A new sub-directory name11 in parent.
FatError MakeDirectory(Volume& volume, uint32_t parent, const char name11[11], uint16_t date,
                       uint16_t time, DirEntry* out);
// Marks the entry deleted (E5) and frees its chain.
void DeleteEntry(Volume& volume, const DirEntry& entry);
// True when the directory holds nothing but "." and "..", deleted and
// long-name slots.
bool DirectoryEmpty(Volume& volume, uint32_t dir);
// Gives the entry the new name in dir newDir (the same or another); a moved
// directory's ".." is made to name its new parent.
FatError MoveEntry(Volume& volume, const DirEntry& entry, uint32_t newDir, const char name11[11],
                   DirEntry* moved);

}  // namespace machine::fat
