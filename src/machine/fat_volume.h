// A FAT12 or FAT16 volume in a disk image: where the volume lies (from
// sector 0, or the first primary partition of a hard disk's partition
// table), its parameters (the BIOS parameter block, or for a DOS 1.x disk
// the media byte together with the image's size), the file allocation table,
// cluster chains, directory entries in their on-disk order and the bytes of
// files. Every FAT copy is written, the first one read. Changes collect in
// the image file's pending changes until Commit writes them through the
// redo log. The DOS file services of an image drive are built on this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/fat_image_file.h"

namespace machine::fat {

constexpr unsigned kEntrySize = 32;
constexpr uint32_t kRootDirectory = 0;  // the "cluster" of the root directory

struct Geometry {
    uint64_t offset = 0;  // the volume's first byte in the image
    uint32_t bytesPerSector = 512;
    uint32_t sectorsPerCluster = 1;
    uint32_t reservedSectors = 1;
    uint32_t fatCount = 2;
    uint32_t rootEntries = 224;
    uint32_t totalSectors = 0;
    uint32_t sectorsPerFat = 0;
    uint32_t hiddenSectors = 0;
    uint8_t media = 0xF0;
    bool fromParameterBlock = true;  // false: a DOS 1.x disk known by its media byte
    // Derived.
    uint32_t rootSectors = 0;
    uint32_t firstDataSector = 0;
    uint32_t clusterCount = 0;  // clusters 2 to clusterCount + 1
    int fatBits = 12;
    uint32_t ClusterBytes() const { return bytesPerSector * sectorsPerCluster; }
};

// Checks a parameter block and derives the rest. False with what is wrong.
bool CheckGeometry(Geometry* g, std::string* why);
// The geometry from the 512 bytes of a boot sector's parameter block.
bool GeometryFromBootSector(const uint8_t* sector, Geometry* g, std::string* why);
// The geometry of a DOS 1.x (or parameter-block-less) floppy from its media
// byte and the image's size in bytes.
bool GeometryFromMedia(uint8_t media, long long imageSize, Geometry* g);
// The standard geometry of a freshly formatted floppy of size bytes (360K,
// 720K, 1.2M, 1.44M and the other DOS sizes), or false.
bool FloppyGeometry(long long size, Geometry* g);

// One 32-byte directory slot, where it lies in the image, and the fields.
struct DirEntry {
    uint64_t where = 0;  // image byte offset of the slot
    uint32_t index = 0;  // slot number within its directory
    uint8_t raw[kEntrySize] = {};
    // The 11 name bytes as DOS compares them (a first byte 05 reads as E5).
    void Name11(char out[11]) const;
    // "NAME.EXT" as stored (no case change), or "." and "..".
    std::string DisplayName() const;
    uint8_t Attribute() const { return raw[11]; }
    uint16_t Time() const { return static_cast<uint16_t>(raw[22] | raw[23] << 8); }
    uint16_t Date() const { return static_cast<uint16_t>(raw[24] | raw[25] << 8); }
    uint32_t Cluster() const { return static_cast<uint32_t>(raw[26] | raw[27] << 8); }
    uint32_t Size() const {
        return static_cast<uint32_t>(raw[28]) | static_cast<uint32_t>(raw[29]) << 8 |
               static_cast<uint32_t>(raw[30]) << 16 | static_cast<uint32_t>(raw[31]) << 24;
    }
    void SetAttribute(uint8_t a) { raw[11] = a; }
    void SetTime(uint16_t t) {
        raw[22] = static_cast<uint8_t>(t);
        raw[23] = static_cast<uint8_t>(t >> 8);
    }
    void SetDate(uint16_t d) {
        raw[24] = static_cast<uint8_t>(d);
        raw[25] = static_cast<uint8_t>(d >> 8);
    }
    void SetCluster(uint32_t c) {
        raw[26] = static_cast<uint8_t>(c);
        raw[27] = static_cast<uint8_t>(c >> 8);
    }
    void SetSize(uint32_t s) {
        for (int i = 0; i < 4; ++i) {
            raw[28 + i] = static_cast<uint8_t>(s >> (8 * i));
        }
    }
    bool IsFree() const { return raw[0] == 0x00 || raw[0] == 0xE5; }
    bool IsEnd() const { return raw[0] == 0x00; }
    bool IsLongName() const { return (raw[11] & 0x3F) == 0x0F; }
    bool IsDirectory() const { return (raw[11] & 0x10) != 0; }
    bool IsLabel() const { return (raw[11] & 0x18) == 0x08; }
};

// Results of the volume's operations besides success.
enum class FatError { kNone, kFull, kIo, kDamaged, kReadOnly };

class Volume {
  public:
    // Finds and checks the volume in an opened image. False with what is
    // wrong (the launcher's message for an unusable image).
    bool Mount(std::unique_ptr<ImageFile> image, std::string* why);

    const Geometry& Geo() const { return geo_; }
    ImageFile& Image() { return *image_; }
    // Write-protected: the image file is read-only, or the mount-time walk
    // found the volume damaged.
    bool Damaged() const { return damaged_; }
    const std::string& DamageReport() const { return damage_; }
    bool Writable() const { return image_->Writable() && !damaged_ && !broken_; }

    // ---- the allocation table ----
    uint32_t Entry(uint32_t cluster) const;
    void SetEntry(uint32_t cluster, uint32_t value);
    bool IsEndOfChain(uint32_t value) const { return value >= EndMark() - 7; }
    bool IsBad(uint32_t value) const { return value == EndMark() - 8; }
    bool IsDataCluster(uint32_t c) const { return c >= 2 && c <= geo_.clusterCount + 1; }
    uint32_t EndMark() const { return geo_.fatBits == 12 ? 0xFFFu : 0xFFFFu; }
    uint32_t FreeClusters() const { return free_; }
    // The chain from first: false when it loops, leaves the volume or meets
    // a free or bad cluster before its end.
    bool Chain(uint32_t first, std::vector<uint32_t>* chain) const;
    // A free cluster, marked end of chain (and linked after previous when
    // that is a cluster), its bytes zeroed when zero is true. 0 when full.
    uint32_t Allocate(uint32_t previous, bool zero);
    // Frees the chain from first on.
    void FreeChain(uint32_t first);
    uint64_t ClusterOffset(uint32_t cluster) const;

    // ---- directories ----
    // Every slot of a directory in on-disk order up to (not including) the
    // first 00 slot, deleted and long-name slots included. False when the
    // directory cannot be read (a damaged chain: what was read is given).
    bool ReadDirectory(uint32_t dir, std::vector<DirEntry>* entries, bool wholeDirectory = false);
    // The entry whose name bytes are name11 (no deleted, long-name or label
    // slot), or false.
    bool Lookup(uint32_t dir, const char name11[11], DirEntry* entry);
    // The first free slot of a directory (a deleted one or the end), made
    // by growing a sub-directory by a zeroed cluster when it is full.
    // kFull for a full root directory (or disk).
    FatError FreeSlot(uint32_t dir, DirEntry* slot);
    // Writes an entry's 32 bytes back to its slot.
    void WriteEntry(const DirEntry& entry);
    // Re-reads an entry from its slot.
    bool ReloadEntry(DirEntry* entry);

    // ---- file bytes ----
    // Reads up to count bytes of the file whose entry is given, from pos.
    // Returns the count (short at end of file) or -1 (a damaged chain).
    long ReadFile(const DirEntry& entry, uint32_t pos, void* buffer, uint32_t count);
    // Writes at pos, extending the chain (and zero-filling a gap); the
    // entry's cluster and size are updated in memory and on disk. Returns
    // the count written (short when the disk is full) or -1.
    long WriteFile(DirEntry* entry, uint32_t pos, const void* buffer, uint32_t count);
    // Cuts or extends (with zeros) the file to size. kFull when the disk
    // has no room for the growth.
    FatError Resize(DirEntry* entry, uint32_t size);

    // Writes the pending changes (FAT copies included) through the redo
    // log. A failed commit leaves the volume write-protected.
    bool Commit();
    void Discard();

    // The volume label of the root directory (11 bytes, blank-padded), if
    // there is one.
    bool Label(char out[11]);

  private:
    bool Locate(std::string* why);
    void Walk();
    void MarkFatDirty(uint32_t byteOffset);

    std::unique_ptr<ImageFile> image_;
    Geometry geo_;
    std::vector<uint8_t> fat_;       // the first FAT copy as read and changed
    std::vector<uint8_t> fatDirty_;  // per FAT sector: changed since the last commit
    uint32_t free_ = 0;
    uint32_t nextFree_ = 2;
    bool damaged_ = false;
    bool broken_ = false;  // a commit failed
    std::string damage_;
};

// The 11 blank-padded name bytes of "NAME.EXT" (upper case as given), or
// false when it does not fit.
bool ToName11(const char* name, char out[11]);

}  // namespace machine::fat
