// Directory changes on a FAT volume (see fat_entries.h).
#include "machine/fat_entries.h"

#include <cstring>
#include <vector>

namespace machine::fat {

namespace {

// Creates, deletes and moves directory entries by building a 32-byte slot in memory and handing it
// to the volume to write. The slot's position travels with it in the where field, which the volume
// fills in and which tells one entry from another. MakeDirectory builds on CreateEntry and undoes
// it with DeleteEntry when no cluster can be had.
void FillEntry(DirEntry* e, const char name11[11], uint8_t attribute, uint16_t date,
               uint16_t time) {
    std::memset(e->raw, 0, kEntrySize);  // bytes 12 to 21 stay zero
    std::memcpy(e->raw, name11, 11);
    e->SetAttribute(attribute);
    e->SetDate(date);
    e->SetTime(time);
}

}  // namespace

// No search for an entry of the same name is made, so the caller has to rule out duplicates.
// Filling the slot changes only its raw bytes; the position found by FreeSlot stays.
FatError CreateEntry(Volume& volume, uint32_t dir, const char name11[11], uint8_t attribute,
                     uint16_t date, uint16_t time, DirEntry* out) {
    DirEntry slot;
    FatError error = volume.FreeSlot(dir, &slot);
    if (error != FatError::kNone) {
        return error;
    }
    FillEntry(&slot, name11, attribute, date, time);
    volume.WriteEntry(slot);
    *out = slot;
    return FatError::kNone;
}

FatError MakeDirectory(Volume& volume, uint32_t parent, const char name11[11], uint16_t date,
                       uint16_t time, DirEntry* out) {
    if (volume.FreeClusters() == 0) {
        return FatError::kFull;
    }
    DirEntry entry;
    FatError error = CreateEntry(volume, parent, name11, 0x10, date, time, &entry);
    if (error != FatError::kNone) {
        return error;
    }
    uint32_t cluster = volume.Allocate(0, true);  // a new directory's cluster is all zeros
    // The free count was tested before the entry was made, but the allocation can still fail. The
    // entry then goes again; its cluster is still 0, so there is no chain to free.
    if (cluster == 0) {
        DeleteEntry(volume, entry);
        return FatError::kFull;
    }
    entry.SetCluster(cluster);
    volume.WriteEntry(entry);
    DirEntry dot;
    dot.where = volume.ClusterOffset(cluster);
    FillEntry(&dot, ".          ", 0x10, date, time);
    dot.SetCluster(cluster);
    volume.WriteEntry(dot);
    DirEntry dotdot;
    dotdot.where = dot.where + kEntrySize;
    FillEntry(&dotdot, "..         ", 0x10, date, time);
    dotdot.SetCluster(parent);  // 0 when the parent is the root
    volume.WriteEntry(dotdot);
    *out = entry;
    return FatError::kNone;
}

// The slot is marked before the chain is freed, so no live entry is left naming freed clusters.
void DeleteEntry(Volume& volume, const DirEntry& entry) {
    DirEntry gone = entry;
    gone.raw[0] = 0xE5;
    volume.WriteEntry(gone);
    if (entry.Cluster() != 0) {
        volume.FreeChain(entry.Cluster());
    }
}

bool DirectoryEmpty(Volume& volume, uint32_t dir) {
    std::vector<DirEntry> entries;
    if (!volume.ReadDirectory(dir, &entries)) {
        return false;  // a damaged directory is never taken for an empty one
    }
    for (const DirEntry& e : entries) {
        if (e.IsFree() || e.IsLongName()) {
            continue;
        }
        // All 11 bytes must match: another name that merely starts with a dot counts as content,
        // and so does a volume label.
        if (e.IsDirectory() && e.raw[0] == '.' &&
            (std::memcmp(e.raw, ".          ", 11) == 0 ||
             std::memcmp(e.raw, "..         ", 11) == 0)) {
            continue;
        }
        return false;
    }
    return true;
}

FatError MoveEntry(Volume& volume, const DirEntry& entry, uint32_t newDir, const char name11[11],
                   DirEntry* moved) {
    // A rename in place: the entry's own slot lies in newDir.
    bool sameDirectory = false;
    DirEntry target = entry;
    std::vector<DirEntry> entries;
    if (volume.ReadDirectory(newDir, &entries)) {
        for (const DirEntry& e : entries) {
            if (e.where == entry.where) {
                sameDirectory = true;
                break;
            }
        }
    }
    if (sameDirectory) {
        std::memcpy(target.raw, name11, 11);
        volume.WriteEntry(target);
        *moved = target;
        return FatError::kNone;
    }
    DirEntry slot;
    FatError error = volume.FreeSlot(newDir, &slot);
    if (error != FatError::kNone) {
        return error;
    }
    // The whole entry is copied first, which keeps its attribute, times, cluster and size; then
    // the new name replaces the first 11 bytes.
    std::memcpy(slot.raw, entry.raw, kEntrySize);
    std::memcpy(slot.raw, name11, 11);
    volume.WriteEntry(slot);
    // DeleteEntry would not do here: it frees the chain, which now belongs to the entry in the new
    // slot.
    DirEntry gone = entry;
    gone.raw[0] = 0xE5;
    volume.WriteEntry(gone);
    if (slot.IsDirectory() && slot.Cluster() != 0) {
        std::vector<DirEntry> inside;
        (void)volume.ReadDirectory(slot.Cluster(), &inside);  // ".." is the second slot
        for (DirEntry& e : inside) {
            if (std::memcmp(e.raw, "..         ", 11) == 0) {
                e.SetCluster(newDir);
                volume.WriteEntry(e);
                break;
            }
        }
    }
    *moved = slot;
    return FatError::kNone;
}

}  // namespace machine::fat
