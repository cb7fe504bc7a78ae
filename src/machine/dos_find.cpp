// Find first / find next (INT 21h 4Eh, 4Fh). A search lists its directory
// once, at find first, into one of a table of search slots; the transfer
// area's reserved bytes name the slot, so several searches (each with its
// own area) can run side by side. A search that has found its last entry
// gives its slot back, a new search in an area takes over the slot of the
// area's earlier one, and only when every slot holds an unfinished search
// does the one left unused the longest end, so the open searches of a
// depth-first walk through a whole disk all go on.
//
// Reserved bytes of the area: [0] drive + 1 (0: no search), [1..11] the
// pattern as DOS keeps it (8 + 3 characters, '*' filled out with '?'),
// [12] the attribute mask, [13..14] the next entry, [15..16] the slot,
// [17..20] the slot's generation.
#include <cstring>
#include <string>
#include <vector>

#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/dos_find_internal.h"
#include "machine/dos_names.h"
#include "machine/dos_time.h"
#include "machine/drive_table.h"
#include "machine/fat_volume.h"
#include "machine/host_entries.h"
#include "machine/image_drive.h"

namespace dos {

using namespace machine::internal;

namespace {

constexpr int kSearchSlots = 64;
constexpr size_t kPatternSize = kNamePatternSize;

struct SearchSlot {
    uint32_t generation = 0;  // 0: free
    uint32_t lastUse = 0;
    int serial = 0;  // the disk searched
    std::vector<VisibleEntry> entries;
};

struct FindState {
    SearchSlot slots[kSearchSlots];
    uint32_t clock = 0;
    uint32_t nextGeneration = 1;
    FindData shared{};
};
FindState findState;

// DOS finds an entry when its hidden, system and directory bits are all in
// the mask; a mask of the volume bit alone asks for the label (none here).
bool AttributeMatches(uint8_t entryAttribute, uint8_t mask) {
    if (mask == kAttrVolume) {
        return false;
    }
    uint8_t special = entryAttribute & (kAttrHidden | kAttrSystem | kAttrDirectory);
    return (special & ~mask) == 0;
}

uint8_t AttributeOf(const VisibleEntry& entry) {
    if (entry.fromImage) {
        return entry.attribute;  // as stored on the disk
    }
    if (entry.isDirectory) {
        return kAttrDirectory;
    }
    return static_cast<uint8_t>(kAttrArchive | (entry.readOnly ? unsigned{kAttrReadOnly} : 0u));
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

// The slot of the search the area holds, or -1.
int SlotOf(const FindData* area) {
    const uint8_t* r = area->reserved;
    uint16_t index = Get16(r + 15);
    if (r[0] == 0 || index >= kSearchSlots || findState.slots[index].generation == 0 ||
        findState.slots[index].generation != Get32(r + 17)) {
        return -1;
    }
    return index;
}

// A free slot, else the one left unused the longest.
int ChooseSlot() {
    int chosen = 0;
    for (int i = 0; i < kSearchSlots; ++i) {
        const SearchSlot& slot = findState.slots[i];
        if (slot.generation == 0) {
            return i;
        }
        if (slot.lastUse < findState.slots[chosen].lastUse) {
            chosen = i;
        }
    }
    return chosen;
}

void FreeSlot(SearchSlot& slot) {
    slot.generation = 0;
    slot.lastUse = 0;
    slot.entries.clear();
}

// Fills the area with the next match from entry index on; 0 or -1.
int Continue(FindData* area) {
    uint8_t* r = area->reserved;
    int drive = r[0] - 1;
    int slotIndex = SlotOf(area);
    if (slotIndex < 0) {
        return Fail(kErrNoMoreFiles);
    }
    SearchSlot& slot = findState.slots[slotIndex];
    slot.lastUse = ++findState.clock;
    if (CheckReady(drive) != 0) {
        return -1;
    }
    Disk* disk = InsertedDisk(drive);
    if (disk == nullptr || disk->serial != slot.serial) {
        return Fail(kErrNoMoreFiles);
    }
    char pattern[kPatternSize];
    std::memcpy(pattern, r + 1, kPatternSize);
    uint8_t mask = r[12];
    for (size_t i = Get16(r + 13); i < slot.entries.size(); ++i) {
        const VisibleEntry& entry = slot.entries[i];
        uint8_t attribute = AttributeOf(entry);
        bool label = entry.fromImage && (attribute & (kAttrVolume | kAttrDirectory)) == kAttrVolume;
        // A disk's label answers only a mask that holds the volume bit, and
        // the volume bit alone finds nothing but the label.
        bool found = label ? (mask & kAttrVolume) != 0
                           : mask != kAttrVolume && AttributeMatches(attribute, mask);
        if (!MatchesPattern(pattern, entry.name) || !found) {
            continue;
        }
        Put16(r + 13, static_cast<uint16_t>(i + 1));
        area->attribute = attribute;
        if (entry.fromImage) {
            area->date = entry.dosDate;
            area->time = entry.dosTime;
        } else {
            PackDosTime(static_cast<time_t>(entry.modified), &area->date, &area->time);
        }
        area->size = entry.isDirectory           ? 0
                     : entry.size > 0xFFFFFFFFLL ? 0xFFFFFFFFu
                                                 : static_cast<uint32_t>(entry.size);
        std::memset(area->name, 0, sizeof area->name);
        std::memcpy(area->name, entry.name, std::strlen(entry.name));
        return 0;
    }
    Put16(r + 13, static_cast<uint16_t>(slot.entries.size()));
    FreeSlot(slot);  // the search is over; later calls find no more either
    return Fail(kErrNoMoreFiles);
}

}  // namespace

FindData* DosSharedTransferArea() {
    return &findState.shared;
}

int DosFindFirst(const char* pattern, unsigned attributes, FindData* area) {
    if (area == nullptr) {
        area = &findState.shared;
    }
    // A new search abandons the one the area held.
    int previous = SlotOf(area);
    if (previous >= 0) {
        FreeSlot(findState.slots[previous]);
    }
    std::memset(area->reserved, 0, sizeof area->reserved);
    if (pattern == nullptr) {
        return Fail(kErrPathNotFound);
    }
    size_t length = strnlen(pattern, kDosPathSize);
    if (length >= kDosPathSize) {
        return Fail(kErrPathNotFound);
    }
    // Split into the directory and the name pattern after it.
    size_t split = length;
    while (split > 0 && pattern[split - 1] != '\\' && pattern[split - 1] != '/' &&
           !(split == 2 && pattern[1] == ':')) {
        --split;
    }
    // "X:" alone is the current directory of X:, "" that of the current drive.
    char directory[kDosPathSize + 1];
    std::memcpy(directory, pattern, split);
    directory[split] = '\0';
    if (split == 0 || (split == 2 && pattern[1] == ':')) {
        directory[split] = '.';
        directory[split + 1] = '\0';
    }
    ResolvedPath dir;
    if (ResolvePath(directory, 0, &dir) != 0) {
        int error = DosLastError();
        return Fail(error == kErrFileNotFound ? kErrPathNotFound : error);
    }
    if (!dir.exists || !dir.isDirectory) {
        return Fail(kErrPathNotFound);
    }
    const char* namePart = pattern + split;
    size_t nameLength = std::strlen(namePart);
    if (nameLength == 0) {
        return Fail(kErrNoMoreFiles);  // "X:\": the drive answered, nothing matches
    }
    char name[kDosNameSize];
    if (nameLength >= kDosNameSize) {
        return Fail(kErrFileNotFound);
    }
    for (size_t i = 0; i <= nameLength; ++i) {
        name[i] = UpperNameChar(namePart[i]);
    }
    bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
    if (!dots && nameLength > 1 && name[nameLength - 1] == '.' &&
        std::strchr(name, '.') == name + nameLength - 1) {
        name[nameLength - 1] = '\0';  // "*." asks for names without an extension
    }
    if (!dots && !ValidDosName(name, true)) {
        return Fail(kErrFileNotFound);
    }

    int slotIndex = ChooseSlot();
    SearchSlot& slot = findState.slots[slotIndex];
    slot.generation = findState.nextGeneration++;
    if (findState.nextGeneration == 0) {
        findState.nextGeneration = 1;  // 0 marks a free slot
    }
    slot.serial = InsertedDisk(dir.drive)->serial;
    slot.entries.clear();
    if (dir.onImage) {
        // An image directory answers as stored: its own "." and ".." slots,
        // the entries in on-disk order, the label among them.
        machine::fat::Volume& volume = *InsertedDisk(dir.drive)->volume;
        if (!dots && std::strpbrk(name, "?*") == nullptr) {
            VisibleEntry entry{};
            if (FindImageEntry(volume, dir.imageCluster, name, &entry)) {
                slot.entries.push_back(entry);
            }
        } else {
            ListImageEntries(volume, dir.imageCluster, &slot.entries);
        }
    } else {
        if (!dir.isRoot && (attributes & kAttrDirectory) != 0) {
            // DOS lists "." and ".." first in every directory but the root.
            for (const char* self : {".", ".."}) {
                VisibleEntry entry{};
                std::memcpy(entry.name, self, std::strlen(self) + 1);
                entry.isDirectory = true;
                entry.modified = dir.modified;
                slot.entries.push_back(entry);
            }
        }
        if (!dots && std::strpbrk(name, "?*") == nullptr) {
            // A name without wildcards matches one entry at most (never "." or
            // ".."): it alone is looked up, not the whole directory.
            VisibleEntry entry{};
            if (FindVisible(dir.hostPath, InsertedDisk(dir.drive)->real, name, &entry)) {
                slot.entries.push_back(entry);
            }
        } else {
            std::vector<VisibleEntry> listed;
            ListVisible(dir.hostPath, InsertedDisk(dir.drive)->real, &listed);
            slot.entries.insert(slot.entries.end(), listed.begin(), listed.end());
        }
    }

    uint8_t* r = area->reserved;
    r[0] = static_cast<uint8_t>(dir.drive + 1);
    ExpandPattern(name, reinterpret_cast<char*>(r + 1));
    r[12] = static_cast<uint8_t>(attributes);
    Put16(r + 13, 0);
    Put16(r + 15, static_cast<uint16_t>(slotIndex));
    Put32(r + 17, slot.generation);
    return Continue(area);
}

int DosFindNext(FindData* area) {
    if (area == nullptr) {
        area = &findState.shared;
    }
    return Continue(area);
}

}  // namespace dos

namespace machine::internal {

void ResetSearches() {
    for (dos::SearchSlot& slot : dos::findState.slots) {
        dos::FreeSlot(slot);
    }
    dos::findState.shared = dos::FindData{};
}

}  // namespace machine::internal
