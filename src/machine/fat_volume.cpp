// The FAT volume of an image (see fat_volume.h): locating and checking the
// volume, the allocation table, directories and file bytes. The mount-time
// walk is in fat_check.cpp.
#include "machine/fat_volume.h"

#include <algorithm>
#include <cstring>

namespace machine::fat {

namespace {

constexpr uint32_t kMaxFat16Clusters = 65524;  // more: a FAT32 volume
constexpr uint32_t kFat12Limit = 4085;         // fewer clusters: FAT12

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(Get16(p)) | static_cast<uint32_t>(Get16(p + 2)) << 16;
}

bool PowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// DOS's standard floppy formats: size, media byte, sectors per cluster,
// root entries, sectors per FAT. The first four are the DOS 1.x disks
// without a parameter block (160K, 180K, 320K, 360K).
struct FloppyFormat {
    long long size;
    uint8_t media;
    uint32_t sectorsPerCluster;
    uint32_t rootEntries;
    uint32_t sectorsPerFat;
};
constexpr FloppyFormat kFloppies[] = {
    {163840, 0xFE, 1, 64, 1},   {184320, 0xFC, 1, 64, 2},   {327680, 0xFF, 2, 112, 1},
    {368640, 0xFD, 2, 112, 2},  {737280, 0xF9, 2, 112, 3},  {1228800, 0xF9, 1, 224, 7},
    {1474560, 0xF0, 1, 224, 9}, {2949120, 0xF0, 2, 240, 9},
};

}  // namespace

// Tests the fields read from a volume or a table and fills in the derived ones: rootSectors,
// firstDataSector, clusterCount and fatBits. On false *g may be half filled, so both callers pass
// a local copy and keep it only on true.
bool CheckGeometry(Geometry* g, std::string* why) {
    auto bad = [&](const char* text) {
        *why = text;
        return false;
    };
    if (g->bytesPerSector != 512 && g->bytesPerSector != 1024 && g->bytesPerSector != 2048 &&
        g->bytesPerSector != 4096) {
        return bad("bytes per sector is not 512, 1024, 2048 or 4096");
    }
    if (!PowerOfTwo(g->sectorsPerCluster) || g->sectorsPerCluster > 128) {
        return bad("sectors per cluster is not a power of two up to 128");
    }
    if (g->reservedSectors == 0) {
        return bad("no reserved sector for the boot sector");
    }
    if (g->fatCount == 0 || g->fatCount > 4) {
        return bad("the number of FAT copies is not 1 to 4");
    }
    if (g->rootEntries == 0) {
        return bad("the root directory has no entries (a FAT32 volume?)");
    }
    if (g->sectorsPerFat == 0) {
        return bad("the FAT has no sectors (a FAT32 volume?)");
    }
    if (g->media != 0xF0 && g->media < 0xF8) {
        return bad("the media byte is not F0 or F8 to FF");
    }
    // Rounded up to whole sectors. A 1474560-byte floppy has 224 * 32 = 7168 bytes of root
    // entries, so 14 sectors; with 1 reserved sector and 2 FATs of 9, data begins at sector 33.
    g->rootSectors = (g->rootEntries * kEntrySize + g->bytesPerSector - 1) / g->bytesPerSector;
    uint64_t system =
        uint64_t{g->reservedSectors} + uint64_t{g->fatCount} * g->sectorsPerFat + g->rootSectors;
    if (system >= g->totalSectors) {
        return bad("the volume has no room for data after its tables");
    }
    g->firstDataSector = static_cast<uint32_t>(system);
    // Sectors left over after the last whole cluster are not used. The same floppy has 2880 - 33 =
    // 2847 clusters, below 4085, hence 12-bit entries.
    uint32_t clusters = (g->totalSectors - g->firstDataSector) / g->sectorsPerCluster;
    if (clusters == 0) {
        return bad("the volume has no data cluster");
    }
    if (clusters > kMaxFat16Clusters) {
        return bad("too many clusters for FAT16 (a FAT32 volume?)");
    }
    g->clusterCount = clusters;
    g->fatBits = clusters < kFat12Limit ? 12 : 16;
    // Entries 0 and 1 belong to no cluster, hence the + 2. On that floppy 9 * 512 * 8 / 12 = 3072
    // entries cover the 2849 needed.
    uint64_t capacity = uint64_t{g->sectorsPerFat} * g->bytesPerSector * 8 / unsigned(g->fatBits);
    if (capacity < uint64_t{clusters} + 2) {
        return bad("the FAT is too small for the volume's clusters");
    }
    return true;
}

// Reads s up to byte 35. *g is replaced only when the fields pass CheckGeometry; a failure leaves
// it as it was, and Locate relies on that when it goes on searching.
bool GeometryFromBootSector(const uint8_t* s, Geometry* g, std::string* why) {
    Geometry r;
    r.bytesPerSector = Get16(s + 11);
    r.sectorsPerCluster = s[13];
    r.reservedSectors = Get16(s + 14);
    r.fatCount = s[16];
    r.rootEntries = Get16(s + 17);
    r.totalSectors = Get16(s + 19) != 0 ? Get16(s + 19) : Get32(s + 32);
    r.media = s[21];
    r.sectorsPerFat = Get16(s + 22);
    r.hiddenSectors = Get32(s + 28);
    if (!CheckGeometry(&r, why)) {
        return false;
    }
    r.offset = g->offset;
    *g = r;
    return true;
}

bool GeometryFromMedia(uint8_t media, long long imageSize, Geometry* g) {
    for (const FloppyFormat& f : kFloppies) {
        if (f.media == media && f.size == imageSize) {
            if (!FloppyGeometry(imageSize, g)) {
                return false;
            }
            g->fromParameterBlock = false;
            return true;
        }
    }
    return false;
}

bool FloppyGeometry(long long size, Geometry* g) {
    for (const FloppyFormat& f : kFloppies) {
        if (f.size == size) {
            Geometry r;
            r.bytesPerSector = 512;
            r.sectorsPerCluster = f.sectorsPerCluster;
            r.reservedSectors = 1;
            r.fatCount = 2;
            r.rootEntries = f.rootEntries;
            r.totalSectors = static_cast<uint32_t>(size / 512);
            r.sectorsPerFat = f.sectorsPerFat;
            r.media = f.media;
            std::string why;
            if (!CheckGeometry(&r, &why)) {
                return false;
            }
            *g = r;
            return true;
        }
    }
    return false;
}

void DirEntry::Name11(char out[11]) const {
    std::memcpy(out, raw, 11);
    if (static_cast<uint8_t>(out[0]) == 0x05) {
        out[0] = static_cast<char>(0xE5);  // 05 stands for a name that begins with E5
    }
}

std::string DirEntry::DisplayName() const {
    char name[11];
    Name11(name);
    std::string text;
    int base = 8;
    while (base > 0 && name[base - 1] == ' ') {
        --base;
    }
    int ext = 3;
    while (ext > 0 && name[8 + ext - 1] == ' ') {
        --ext;
    }
    text.assign(name, static_cast<size_t>(base));
    if (ext > 0) {
        text += '.';
        text.append(name + 8, static_cast<size_t>(ext));
    }
    return text;
}

// Packs a name into the padded form of a directory entry, with no terminating zero. Letters keep
// the case they come in, so a caller that wants capitals passes capitals.
bool ToName11(const char* name, char out[11]) {
    std::memset(out, ' ', 11);
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        std::memcpy(out, name, std::strlen(name));
        return true;
    }
    const char* dot = std::strchr(name, '.');
    size_t base = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    size_t ext = dot ? std::strlen(dot + 1) : 0;
    if (base == 0 || base > 8 || ext > 3) {
        return false;
    }
    std::memcpy(out, name, base);
    if (ext > 0) {
        std::memcpy(out + 8, dot + 1, ext);
    }
    if (static_cast<uint8_t>(out[0]) == 0xE5) {
        out[0] = 0x05;
    }
    return true;
}

// ---- mounting ----

bool Volume::Locate(std::string* why) {
    // Looks in turn for a parameter block in the first sector, a FAT partition, and a DOS 1.x
    // floppy known by its media byte. geo_ is set only when one is found, and *why when none is.
    uint8_t sector[512];
    if (image_->Size() < 512 || !image_->Read(0, sector, sizeof sector)) {
        *why = "the image is too small to hold a volume";
        return false;
    }
    std::string bpbWhy;
    Geometry g;
    if (GeometryFromBootSector(sector, &g, &bpbWhy)) {
        geo_ = g;
        return true;
    }
    // A boot sector whose sector size is one DOS knows carries a parameter
    // block: one that cannot be right refuses the image. Without one (a
    // DOS 1.x disk, or a partition table) the search goes on.
    uint32_t sectorSize = static_cast<uint32_t>(sector[11] | sector[12] << 8);
    bool hasBlock =
        sectorSize == 512 || sectorSize == 1024 || sectorSize == 2048 || sectorSize == 4096;
    if (sector[510] == 0x55 && sector[511] == 0xAA) {
        // The four entries of 16 bytes start at 446, 462, 478 and 494. The first with a FAT type
        // settles the matter: if its volume is unsound the image is refused, and later entries are
        // not tried.
        for (int i = 0; i < 4; ++i) {
            const uint8_t* part = sector + 446 + 16 * i;
            uint8_t type = part[4];
            if (type != 0x01 && type != 0x04 && type != 0x06 && type != 0x0E) {
                continue;
            }
            uint64_t start = uint64_t{Get32(part + 8)} * 512;
            uint8_t boot[512];
            if (start + 512 > static_cast<uint64_t>(image_->Size()) ||
                !image_->Read(start, boot, sizeof boot)) {
                *why = "the first FAT partition lies past the end of the image";
                return false;
            }
            // The offset goes in before the call because GeometryFromBootSector keeps it from *g.
            g = Geometry{};
            g.offset = start;
            if (!GeometryFromBootSector(boot, &g, &bpbWhy)) {
                *why = "the first FAT partition holds no sound volume: " + bpbWhy;
                return false;
            }
            geo_ = g;
            return true;
        }
    }
    // Tested only after the partition table, since in a partition sector the bytes at 11 are
    // something else and may look like a sector size by chance.
    if (hasBlock) {
        *why = "the parameter block cannot be right: " + bpbWhy;
        return false;
    }
    // A DOS 1.x floppy: no parameter block; the media byte opens the FAT
    // in the sector after the boot sector, followed by two FF bytes.
    uint8_t fat[3];
    if (image_->Read(512, fat, sizeof fat) && fat[1] == 0xFF && fat[2] == 0xFF &&
        GeometryFromMedia(fat[0], image_->Size(), &g)) {
        geo_ = g;
        return true;
    }
    *why = "no FAT volume in the image (" + bpbWhy + ")";
    return false;
}

// Takes over the image, and keeps it even when mounting fails. The steps build on each other: the
// geometry, then the table in memory, then the walk.
bool Volume::Mount(std::unique_ptr<ImageFile> image, std::string* why) {
    image_ = std::move(image);
    damaged_ = false;
    broken_ = false;
    damage_.clear();
    if (!Locate(why)) {
        return false;
    }
    // ImageFile::Read gives zeros past the end of the file, and a zero in the FAT means a free
    // cluster, so an image cut off inside its tables is refused and not read as empty.
    uint64_t tables = geo_.offset + uint64_t{geo_.firstDataSector} * geo_.bytesPerSector;
    if (tables > static_cast<uint64_t>(image_->Size())) {
        *why = "the image ends inside the volume's tables";
        return false;
    }
    // Only the first FAT copy is held in memory, with one flag per sector; Commit writes flagged
    // sectors to all copies.
    fat_.assign(size_t{geo_.sectorsPerFat} * geo_.bytesPerSector, 0);
    fatDirty_.assign(geo_.sectorsPerFat, 0);
    if (!image_->Read(geo_.offset + uint64_t{geo_.reservedSectors} * geo_.bytesPerSector,
                      fat_.data(), fat_.size())) {
        *why = "the FAT cannot be read";
        return false;
    }
    uint64_t end = geo_.offset + uint64_t{geo_.totalSectors} * geo_.bytesPerSector;
    if (end > static_cast<uint64_t>(image_->Size())) {
        damaged_ = true;
        damage_ = "the image is shorter than its volume";
    }
    Walk();
    return true;
}

// ---- the allocation table ----

uint32_t Volume::Entry(uint32_t cluster) const {
    // One and a half bytes per entry: cluster 4 is found at byte 6 in the low bits of the pair,
    // cluster 5 at byte 7 in the high ones.
    if (geo_.fatBits == 12) {
        size_t at = cluster + cluster / 2;
        // Numbers outside the table answer with the bad-cluster mark, so code that follows a chain
        // stops there.
        if (at + 1 >= fat_.size()) {
            return 0xFF7;
        }
        // Two entries share three bytes: an even cluster takes the low
        // twelve bits, an odd one the high twelve.
        uint32_t pair = static_cast<uint32_t>(fat_[at] | fat_[at + 1] << 8);
        return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
    }
    size_t at = size_t{cluster} * 2;
    if (at + 1 >= fat_.size()) {
        return 0xFFF7;
    }
    return static_cast<uint32_t>(fat_[at] | fat_[at + 1] << 8);
}

void Volume::MarkFatDirty(uint32_t byteOffset) {
    uint32_t sector = byteOffset / geo_.bytesPerSector;
    if (sector < fatDirty_.size()) {
        fatDirty_[sector] = 1;
    }
}

// Changes the table in memory and keeps free_ in step; the image sees nothing before Commit. Code
// that wrote fat_ directly would leave both the flags and the count wrong.
void Volume::SetEntry(uint32_t cluster, uint32_t value) {
    uint32_t old = Entry(cluster);
    if (geo_.fatBits == 12) {
        size_t at = cluster + cluster / 2;
        if (at + 1 >= fat_.size()) {
            return;
        }
        value &= 0xFFF;
        if (cluster & 1) {
            // The neighbour's four bits must survive. Writing ABC for cluster 3 puts C in the high
            // half of byte 4 and AB in byte 5; for cluster 2 it puts BC in byte 3 and A in the low
            // half of byte 4.
            fat_[at] = static_cast<uint8_t>((fat_[at] & 0x0F) | (value << 4));
            fat_[at + 1] = static_cast<uint8_t>(value >> 4);
        } else {
            fat_[at] = static_cast<uint8_t>(value);
            fat_[at + 1] = static_cast<uint8_t>((fat_[at + 1] & 0xF0) | (value >> 8));
        }
        // The pair may straddle two FAT sectors: both are written.
        MarkFatDirty(static_cast<uint32_t>(at));
        MarkFatDirty(static_cast<uint32_t>(at + 1));
    } else {
        size_t at = size_t{cluster} * 2;
        if (at + 1 >= fat_.size()) {
            return;
        }
        value &= 0xFFFF;
        fat_[at] = static_cast<uint8_t>(value);
        fat_[at + 1] = static_cast<uint8_t>(value >> 8);
        MarkFatDirty(static_cast<uint32_t>(at));
    }
    if (IsDataCluster(cluster)) {
        // Only a step between zero and nonzero counts; turning an end mark into a link leaves
        // free_ alone.
        if (old == 0 && value != 0) {
            --free_;
        } else if (old != 0 && value == 0) {
            ++free_;
        }
    }
}

// True only for a chain that reaches an end mark. On false *chain still holds the clusters before
// the break, which ReadDirectory uses; a loop fills it with repeats up to the limit.
bool Volume::Chain(uint32_t first, std::vector<uint32_t>* chain) const {
    chain->clear();
    uint32_t c = first;
    while (true) {
        if (!IsDataCluster(c) || chain->size() > geo_.clusterCount) {
            return false;  // leaves the volume, or longer than the volume: a loop
        }
        chain->push_back(c);
        uint32_t next = Entry(c);
        if (IsEndOfChain(next)) {
            return true;
        }
        if (next == 0 || IsBad(next)) {
            return false;
        }
        c = next;
    }
}

// Data clusters are numbered from 2. On the 1474560-byte floppy cluster 2 is at 33 * 512 = 16896
// and cluster 5 at 18432. A number below 2 would wrap, so it must not be passed.
uint64_t Volume::ClusterOffset(uint32_t cluster) const {
    return geo_.offset +
           (uint64_t{geo_.firstDataSector} + uint64_t{cluster - 2} * geo_.sectorsPerCluster) *
               geo_.bytesPerSector;
}

// Returns 0 for failure, which is never a data cluster. previous is the tail to extend, or 0 to
// start a chain whose first number the caller must store.
uint32_t Volume::Allocate(uint32_t previous, bool zero) {
    if (free_ == 0 || !Writable()) {
        return 0;
    }
    uint32_t n = geo_.clusterCount;
    for (uint32_t i = 0; i < n; ++i) {
        // Goes round the ring once from nextFree_. With 10 clusters, numbered 2 to 11, and
        // nextFree_ at 9, the tries are 9, 10, 11, 2 and so on to 8.
        uint32_t c = 2 + (nextFree_ - 2 + i) % n;
        if (Entry(c) != 0) {
            continue;
        }
        SetEntry(c, EndMark());
        if (IsDataCluster(previous)) {
            SetEntry(previous, c);
        }
        if (zero) {
            // The old contents would otherwise show: as entries in a grown directory, or as stray
            // bytes where a file was extended.
            std::vector<uint8_t> zeros(geo_.ClusterBytes(), 0);
            if (!image_->Write(ClusterOffset(c), zeros.data(), zeros.size())) {
                return 0;
            }
        }
        nextFree_ = c + 1 > n + 1 ? 2 : c + 1;
        return c;
    }
    return 0;
}

void Volume::FreeChain(uint32_t first) {
    uint32_t c = first;
    for (uint32_t steps = 0; IsDataCluster(c) && steps <= geo_.clusterCount; ++steps) {
        // The link is read before the entry is cleared, or the rest of the chain would be lost.
        uint32_t next = Entry(c);
        if (next == 0) {
            break;  // already free: the rest is not this chain's
        }
        SetEntry(c, 0);
        if (c < nextFree_) {
            nextFree_ = c;
        }
        if (IsEndOfChain(next) || IsBad(next)) {
            break;
        }
        c = next;
    }
}

// ---- directories ----

bool Volume::ReadDirectory(uint32_t dir, std::vector<DirEntry>* entries, bool wholeDirectory) {
    // Lists the entries in disk order and gives each its byte offset in the image and its running
    // index. False means a host error or a broken chain; with a broken chain the entries before
    // the break are still listed.
    entries->clear();
    std::vector<std::pair<uint64_t, uint32_t>> regions;  // offset, bytes
    bool whole = true;
    if (dir == kRootDirectory) {
        uint64_t root = geo_.offset + (uint64_t{geo_.reservedSectors} +
                                       uint64_t{geo_.fatCount} * geo_.sectorsPerFat) *
                                          geo_.bytesPerSector;
        regions.emplace_back(root, geo_.rootEntries * kEntrySize);
    } else {
        std::vector<uint32_t> chain;
        whole = Chain(dir, &chain);
        for (uint32_t c : chain) {
            regions.emplace_back(ClusterOffset(c), geo_.ClusterBytes());
        }
    }
    std::vector<uint8_t> bytes;
    uint32_t index = 0;
    for (auto [offset, size] : regions) {
        bytes.resize(size);
        if (!image_->Read(offset, bytes.data(), size)) {
            return false;
        }
        for (uint32_t at = 0; at + kEntrySize <= size; at += kEntrySize) {
            DirEntry e;
            e.where = offset + at;
            e.index = index++;
            std::memcpy(e.raw, bytes.data() + at, kEntrySize);
            if (e.IsEnd() && !wholeDirectory) {
                return whole;  // 00: no entry follows
            }
            entries->push_back(e);
        }
    }
    return whole;
}

bool Volume::Lookup(uint32_t dir, const char name11[11], DirEntry* entry) {
    std::vector<DirEntry> entries;
    (void)ReadDirectory(dir, &entries);  // a damaged directory: what could be read
    for (const DirEntry& e : entries) {
        if (e.IsFree() || e.IsLongName() || e.IsLabel()) {
            continue;
        }
        char name[11];
        e.Name11(name);
        if (std::memcmp(name, name11, 11) == 0) {
            *entry = e;
            return true;
        }
    }
    return false;
}

// Finds a slot but writes no entry: until the caller passes it to WriteEntry, a second call may
// return the same one.
FatError Volume::FreeSlot(uint32_t dir, DirEntry* slot) {
    if (!Writable()) {
        return FatError::kReadOnly;
    }
    std::vector<DirEntry> entries;
    // True lists the entries from the 00 mark on as well, where an ordinary listing stops. A
    // broken directory gets no new entry.
    if (!ReadDirectory(dir, &entries, true)) {
        return FatError::kDamaged;
    }
    for (const DirEntry& e : entries) {
        if (e.IsFree()) {
            *slot = e;
            std::memset(slot->raw, 0, kEntrySize);
            return FatError::kNone;
        }
    }
    if (dir == kRootDirectory) {
        return FatError::kFull;
    }
    std::vector<uint32_t> chain;
    if (!Chain(dir, &chain)) {
        return FatError::kDamaged;
    }
    // Zeroed, so that the entries after the new one read as 00, the end of the directory.
    uint32_t added = Allocate(chain.back(), true);
    if (added == 0) {
        return FatError::kFull;
    }
    *slot = DirEntry{};
    slot->where = ClusterOffset(added);
    slot->index = static_cast<uint32_t>(entries.size());
    return FatError::kNone;
}

void Volume::WriteEntry(const DirEntry& entry) {
    (void)image_->Write(entry.where, entry.raw, kEntrySize);  // only a read-only image refuses
}

// Reads through the pending changes, so it returns what WriteEntry last put there, or after
// Discard the committed entry.
bool Volume::ReloadEntry(DirEntry* entry) {
    return image_->Read(entry->where, entry->raw, kEntrySize);
}

bool Volume::Label(char out[11]) {
    std::vector<DirEntry> entries;
    (void)ReadDirectory(kRootDirectory, &entries);  // what could be read
    for (const DirEntry& e : entries) {
        if (!e.IsFree() && !e.IsLongName() && e.IsLabel()) {
            std::memcpy(out, e.raw, 11);
            return true;
        }
    }
    return false;
}

// ---- file bytes ----

long Volume::ReadFile(const DirEntry& entry, uint32_t pos, void* buffer, uint32_t count) {
    // Returns 0 at the end of the file, -1 on a host error or when no byte could be reached, and a
    // short count when the chain breaks after some bytes.
    uint32_t size = entry.Size();
    if (pos >= size || count == 0) {
        return 0;
    }
    count = std::min(count, size - pos);
    uint32_t cb = geo_.ClusterBytes();
    uint32_t c = entry.Cluster();
    // Each read walks from the first cluster. With 512-byte clusters and pos 1300 it follows 2
    // links and starts at byte 276 of the third.
    for (uint32_t skip = pos / cb; skip > 0; --skip) {
        if (!IsDataCluster(c)) {
            return -1;
        }
        uint32_t next = Entry(c);
        if (IsEndOfChain(next) || next == 0 || IsBad(next)) {
            return -1;  // the size goes past the chain
        }
        c = next;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    uint32_t within = pos % cb;
    uint32_t steps = 0;
    while (done < count) {
        if (!IsDataCluster(c) || ++steps > geo_.clusterCount) {
            return done > 0 ? static_cast<long>(done) : -1;
        }
        // Clusters that follow each other on disk are read in one go.
        uint32_t run = 1;
        uint32_t last = c;
        // For the chain 5, 6, 7, 20 of 512-byte clusters and 2048 bytes from 0, one read takes
        // 1536 bytes at cluster 5 and a second 512 at cluster 20.
        while ((run * cb - within) < (count - done)) {
            uint32_t next = Entry(last);
            if (next != last + 1 || !IsDataCluster(next)) {
                break;
            }
            last = next;
            ++run;
        }
        uint32_t part = std::min(run * cb - within, count - done);
        if (!image_->Read(ClusterOffset(c) + within, out + done, part)) {
            return -1;
        }
        done += part;
        within = 0;
        if (done < count) {
            uint32_t next = Entry(last);
            if (IsEndOfChain(next) || next == 0 || IsBad(next)) {
                return done > 0 ? static_cast<long>(done) : -1;
            }
            c = next;
        }
    }
    return static_cast<long>(done);
}

long Volume::WriteFile(DirEntry* entry, uint32_t pos, const void* buffer, uint32_t count) {
    if (!Writable()) {
        return -1;
    }
    if (count == 0) {
        return 0;
    }
    // A write past the end first grows the file to pos, and Resize makes the gap zeros. The
    // cluster is fetched after that, since an empty file gets its first one there.
    if (pos > entry->Size()) {
        FatError gap = Resize(entry, pos);
        if (gap == FatError::kFull) {
            return 0;
        }
        if (gap != FatError::kNone) {
            return -1;
        }
    }
    uint32_t cb = geo_.ClusterBytes();
    uint32_t index = pos / cb;
    uint32_t c = entry->Cluster();
    if (c == 0) {
        c = Allocate(0, true);
        if (c == 0) {
            return 0;
        }
        entry->SetCluster(c);
    }
    // Appending at a cluster boundary needs a cluster the chain lacks: with size and pos 1024 and
    // 512-byte clusters, index is 2 and the third is allocated here.
    for (uint32_t i = 0; i < index; ++i) {
        uint32_t next = Entry(c);
        if (IsEndOfChain(next)) {
            next = Allocate(c, true);
            if (next == 0) {
                WriteEntry(*entry);
                return 0;
            }
        } else if (!IsDataCluster(next)) {
            return -1;
        }
        c = next;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    uint32_t within = pos % cb;
    while (done < count) {
        uint32_t part = std::min(cb - within, count - done);
        if (!image_->Write(ClusterOffset(c) + within, in + done, part)) {
            return -1;
        }
        done += part;
        within = 0;
        // Asked only while bytes remain, so a write that ends on a boundary adds no empty cluster.
        if (done < count) {
            uint32_t next = Entry(c);
            if (IsEndOfChain(next)) {
                next = Allocate(c, true);
                if (next == 0) {
                    break;  // the disk is full: a short write
                }
            } else if (!IsDataCluster(next)) {
                return -1;
            }
            c = next;
        }
    }
    if (pos + done > entry->Size()) {
        entry->SetSize(pos + done);
    }
    WriteEntry(*entry);
    return static_cast<long>(done);
}

FatError Volume::Resize(DirEntry* entry, uint32_t size) {
    if (!Writable()) {
        return FatError::kReadOnly;
    }
    uint32_t cb = geo_.ClusterBytes();
    uint32_t old = entry->Size();
    uint32_t have = (old + cb - 1) / cb;
    uint32_t want = static_cast<uint32_t>((uint64_t{size} + cb - 1) / cb);
    std::vector<uint32_t> chain;
    if (entry->Cluster() != 0 && !Chain(entry->Cluster(), &chain)) {
        return FatError::kDamaged;
    }
    // The chain's true length counts from here, not the one worked out from the size, as the two
    // may differ on disk.
    have = static_cast<uint32_t>(chain.size());
    if (want < have) {
        if (want == 0) {
            FreeChain(chain[0]);
            entry->SetCluster(0);
        } else {
            // Going from 5 clusters to 2 frees chain[2] onwards and ends the chain at chain[1];
            // without the new mark the file would still link to a freed cluster.
            FreeChain(chain[want]);
            SetEntry(chain[want - 1], EndMark());
        }
    } else if (want > have) {
        if (want - have > free_) {
            return FatError::kFull;
        }
        uint32_t last = chain.empty() ? 0 : chain.back();
        for (uint32_t i = have; i < want; ++i) {
            uint32_t c = Allocate(last, true);
            if (c == 0) {
                return FatError::kIo;
            }
            if (last == 0) {
                entry->SetCluster(c);
            }
            chain.push_back(c);
            last = c;
        }
    }
    if (size > old && !chain.empty()) {
        // Bytes past the old end in its last cluster may hold anything:
        // an extension reads as zeros.
        uint32_t lastOld = old / cb;
        // For old 700, size 2000 and 512-byte clusters, within is 188 and 324 bytes are cleared.
        // Clusters added above came zeroed from Allocate.
        if (old % cb != 0 && lastOld < chain.size()) {
            uint32_t within = old % cb;
            uint32_t part = std::min(cb - within, size - old);
            std::vector<uint8_t> zeros(part, 0);
            if (!image_->Write(ClusterOffset(chain[lastOld]) + within, zeros.data(), part)) {
                return FatError::kIo;
            }
        }
    }
    entry->SetSize(size);
    WriteEntry(*entry);
    return FatError::kNone;
}

// File data and entries already wait in the image's pending changes; the flagged FAT sectors join
// them, and one image commit carries all. So tables and data reach the disk together or not at
// all.
bool Volume::Commit() {
    if (broken_) {
        image_->Discard();
        return false;
    }
    uint32_t bps = geo_.bytesPerSector;
    for (uint32_t s = 0; s < fatDirty_.size(); ++s) {
        if (!fatDirty_[s]) {
            continue;
        }
        for (uint32_t copy = 0; copy < geo_.fatCount; ++copy) {
            uint64_t at =
                geo_.offset +
                (uint64_t{geo_.reservedSectors} + uint64_t{copy} * geo_.sectorsPerFat + s) * bps;
            if (!image_->Write(at, fat_.data() + size_t{s} * bps, bps)) {
                broken_ = true;
            }
        }
        fatDirty_[s] = 0;
    }
    if (broken_ || !image_->Commit()) {
        // broken_ stays set until the next Mount, so each later Commit drops its changes and
        // fails.
        broken_ = true;  // the image may lag behind what the volume holds
        image_->Discard();
        return false;
    }
    return true;
}

// The pending changes go first, so that the table is read back as last committed. Directory
// entries held by callers are not renewed; ReloadEntry does that.
void Volume::Discard() {
    image_->Discard();
    std::fill(fatDirty_.begin(), fatDirty_.end(), 0);
    if (!image_->Read(geo_.offset + uint64_t{geo_.reservedSectors} * geo_.bytesPerSector,
                      fat_.data(), fat_.size())) {
        broken_ = true;
    }
    free_ = 0;
    // Counted afresh, because SetEntry had moved free_ along with the dropped changes.
    for (uint32_t c = 2; c <= geo_.clusterCount + 1; ++c) {
        free_ += Entry(c) == 0 ? 1 : 0;
    }
}

}  // namespace machine::fat
