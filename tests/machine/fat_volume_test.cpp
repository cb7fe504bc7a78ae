// The FAT volume module against independent tools: images made by mkfs.fat
// and filled by mcopy are read entry by entry and byte by byte; images the
// module writes pass fsck.fat -n and read back through mcopy; damaged tables
// make a damaged (write-protected) volume or a refused image, never a hang;
// the redo log is replayed when complete and dropped when not.
#include "machine/fat_volume.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/dos_machine_fixture.h"
#include "../support/fat_tools.h"
#include "machine/fat_entries.h"
#include "machine/fat_format.h"
#include "machine/fat_image_file.h"

namespace {

using namespace dos_test;
using machine::fat::DirEntry;
using machine::fat::FatError;
using machine::fat::ImageFile;
using machine::fat::Volume;

// Packs a date as a directory entry stores it: years since 1980 from bit 9, the month from bit 5,
// the day below. 1994-03-05 gives 14 << 9 | 3 << 5 | 5 = 0x1C65. Years before 1980 can't be held.
constexpr uint16_t PackDate(int y, int m, int d) {
    return static_cast<uint16_t>((y - 1980) << 9 | m << 5 | d);
}
// The hour starts at bit 11 and the minute at bit 5, and seconds are stored halved: 10:20:30 gives
// 0x528F, ending in 15. An odd second would be lost, so the times in these tests have even ones.
constexpr uint16_t PackTime(int h, int m, int s) {
    return static_cast<uint16_t>(h << 11 | m << 5 | s / 2);
}

// Makes test data that can be recomputed from its length and seed. The i >> 9 term matters: 131 *
// 512 is a multiple of 256, so without it every 512-byte sector would be the same and a misplaced
// one would go unnoticed. With it, sectors repeat only after 256 of them, 131072 bytes, more than
// the longest data used here.
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    }
    return s;
}

// Opening comes first because that is where the lock is taken and a leftover redo log is replayed
// or dropped; the volume then reads the settled image and takes ownership of it. On failure the
// reason is left in why.
bool MountImage(const std::string& path, Volume* volume, std::string* why, bool readOnly = false) {
    auto image = std::make_unique<ImageFile>();
    if (!image->Open(path, readOnly, why)) {
        return false;
    }
    return volume->Mount(std::move(image), why);
}

// Reads as many bytes as the entry's size says. A short read fails the test but still returns a
// string of full length, with zeros where nothing was read.
std::string ReadWhole(Volume& v, const DirEntry& e) {
    std::string s(e.Size(), '\0');
    long n = v.ReadFile(e, 0, s.data(), e.Size());
    EXPECT_EQ(n, static_cast<long>(e.Size()));
    return s;
}

// Turns a name such as NEWFILE.TXT into the 11-byte form the directory holds and looks that up. A
// name that can't be converted gives false before the unfilled buffer is used.
bool Find(Volume& v, uint32_t dir, const char* name, DirEntry* e) {
    char n11[11];
    return machine::fat::ToName11(name, n11) && v.Lookup(dir, n11, e);
}

class FatVolumeTest : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_FAT_TOOLS(); }
    // Writes a host file and sets its modification time with touch, so that mcopy -m carries a
    // known date and time into the image.
    std::string Host(const std::string& name, const std::string& bytes, const char* when) {
        std::string path = temp.path() + "/" + name;
        WriteHostFile(path, bytes);
        EXPECT_EQ(RunTool("touch -d " + Quote(when) + " " + Quote(path)).exit, 0);
        return path;
    }
    // A 1.44M floppy made and filled by the independent tools.
    std::string ToolFloppy() {
        // The number keeps the names apart, because mkfs.fat -C won't create a file that already
        // exists and one test calls this several times.
        std::string img = temp.path() + "/TOOLS" + std::to_string(++made) + ".IMG";
        EXPECT_EQ(RunTool("mkfs.fat -C -F 12 -n TOOLDISK " + Quote(img) + " 1440").exit, 0);
        std::string i = " -i " + Quote(img) + " ";
        // The order of the copies matters to the tests: the label takes root slot 0, then
        // README.TXT, BIG.BIN, HIDDEN.SYS, EMPTY.DAT and SUB follow, and README.TXT gets cluster 2
        // with BIG.BIN from 3 on.
        EXPECT_EQ(
            RunTool("mcopy -m" + i + Quote(Host("a.txt", "alpha\r\n", "1994-03-05 10:20:30")) +
                    " ::README.TXT")
                .exit,
            0);
        EXPECT_EQ(
            RunTool("mcopy -m" + i + Quote(Host("b.bin", Bytes(70000, 1), "2001-12-31 23:59:58")) +
                    " ::BIG.BIN")
                .exit,
            0);
        EXPECT_EQ(RunTool("mcopy -m" + i + Quote(Host("h.sys", "hidden", "1990-01-01 00:00:00")) +
                          " ::HIDDEN.SYS")
                      .exit,
                  0);
        // The attribute is added after the copy, on top of the archive bit, so the entry ends up
        // as 0x22.
        EXPECT_EQ(RunTool("mattrib" + i + "+h ::HIDDEN.SYS").exit, 0);
        EXPECT_EQ(RunTool("mcopy -m" + i + Quote(Host("r.dat", "", "1999-06-07 08:09:10")) +
                          " ::EMPTY.DAT")
                      .exit,
                  0);
        EXPECT_EQ(RunTool("mattrib" + i + "+r ::EMPTY.DAT").exit, 0);
        EXPECT_EQ(RunTool("mmd" + i + "::SUB").exit, 0);
        EXPECT_EQ(RunTool("mcopy -m" + i + Quote(Host("in.txt", "inside", "2010-10-10 10:10:10")) +
                          " ::SUB/IN.TXT")
                      .exit,
                  0);
        return img;
    }
    TempDir temp;
    int made = 0;
};

TEST_F(FatVolumeTest, ReadsWhatTheToolsWrote) {
    std::string img = ToolFloppy();
    Volume v;
    std::string why;
    ASSERT_TRUE(MountImage(img, &v, &why)) << why;
    EXPECT_FALSE(v.Damaged()) << v.DamageReport();
    EXPECT_EQ(v.Geo().fatBits, 12);
    std::vector<DirEntry> root;
    ASSERT_TRUE(v.ReadDirectory(machine::fat::kRootDirectory, &root));
    // The rows are in directory order. A date of 0 means that the date isn't compared, since the
    // label and SUB get theirs from the moment the test runs.
    struct Want {
        const char* name;
        uint8_t attribute;  // the archive bit as mattrib leaves it
        uint16_t date;
        uint16_t time;
        uint32_t size;
    } wants[] = {
        {"TOOLDISK", 0x08, 0, 0, 0},
        {"README.TXT", 0x20, PackDate(1994, 3, 5), PackTime(10, 20, 30), 7},
        {"BIG.BIN", 0x20, PackDate(2001, 12, 31), PackTime(23, 59, 58), 70000},
        {"HIDDEN.SYS", 0x22, PackDate(1990, 1, 1), PackTime(0, 0, 0), 6},
        {"EMPTY.DAT", 0x21, PackDate(1999, 6, 7), PackTime(8, 9, 10), 0},
        {"SUB", 0x10, 0, 0, 0},
    };
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(root.size(), std::size(wants));
    for (size_t i = 0; i < root.size(); ++i) {
        const Want& w = wants[i];
        EXPECT_EQ(root[i].DisplayName(), w.name) << i;
        EXPECT_EQ(root[i].Attribute(), w.attribute) << w.name;
        if (w.date != 0) {
            EXPECT_EQ(root[i].Date(), w.date) << w.name;
            EXPECT_EQ(root[i].Time(), w.time) << w.name;
        }
        // The mask 0x18 joins the label bit 0x08 and the directory bit 0x10; sizes are compared
        // for ordinary files only.
        if ((w.attribute & 0x18) == 0) {
            EXPECT_EQ(root[i].Size(), w.size) << w.name;
        }
    }
    EXPECT_EQ(root[4].Cluster(), 0u) << "an empty file has cluster 0";
    EXPECT_EQ(ReadWhole(v, root[1]), "alpha\r\n");
    EXPECT_EQ(ReadWhole(v, root[2]), Bytes(70000, 1));
    std::vector<DirEntry> sub;
    // Slot 5 is SUB, and its first cluster is the handle by which a sub-directory is read.
    ASSERT_TRUE(v.ReadDirectory(root[5].Cluster(), &sub));
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[0].DisplayName(), ".");
    EXPECT_EQ(sub[1].DisplayName(), "..");
    EXPECT_EQ(sub[1].Cluster(), 0u) << "'..' under the root names cluster 0";
    EXPECT_EQ(ReadWhole(v, sub[2]), "inside");
    char label[11];
    ASSERT_TRUE(v.Label(label));
    // The label is 11 characters padded with spaces and has no terminator, so the length has to be
    // given.
    EXPECT_EQ(std::string(label, 11), "TOOLDISK   ");
    // A partial read from the middle, across clusters.
    std::string part(1500, '\0');
    // Bytes 1000 to 2499 begin 488 bytes into the file's second 512-byte cluster and end in its
    // fifth, so the read must skip along the chain and join five pieces less the first.
    EXPECT_EQ(v.ReadFile(root[2], 1000, part.data(), 1500), 1500);
    EXPECT_EQ(part, Bytes(70000, 1).substr(1000, 1500));
}

// The module writes on a FAT12 floppy and a FAT16 hard disk; the tools
// find nothing wrong and read every byte back.
TEST_F(FatVolumeTest, WritesThatTheToolsAccept) {
    // Each command has one %s, replaced below by the quoted image path.
    struct Case {
        const char* name;
        const char* mkfs;
        int fatBits;
    } cases[] = {
        {"F12.IMG", "mkfs.fat -C -F 12 -f 2 -r 112 -s 2 -S 512 -M 0xFD -g 2/9 %s 360", 12},
        {"F16.IMG", "mkfs.fat -C -F 16 -M 0xF8 %s 32768", 16},
    };
    for (const Case& k : cases) {
        std::string img = temp.path() + "/" + k.name;
        std::string command = k.mkfs;
        command.replace(command.find("%s"), 2, Quote(img));
        ASSERT_EQ(RunTool(command).exit, 0) << command;
        std::string why;
        {
            // The volume lives in its own block so that the image is closed before the tools open
            // it.
            Volume v;
            ASSERT_TRUE(MountImage(img, &v, &why)) << why;
            EXPECT_EQ(v.Geo().fatBits, k.fatBits) << k.name;
            uint32_t free0 = v.FreeClusters();
            DirEntry dir;
            // Directory 0 is the root. Names are passed in the stored 11-byte form, without a dot
            // and padded with spaces.
            ASSERT_EQ(machine::fat::MakeDirectory(v, 0, "LEARN      ", PackDate(1995, 5, 5),
                                                  PackTime(12, 0, 0), &dir),
                      FatError::kNone);
            DirEntry file;
            ASSERT_EQ(machine::fat::CreateEntry(v, dir.Cluster(), "README  TXT", 0x20,
                                                PackDate(1995, 5, 6), PackTime(1, 2, 4), &file),
                      FatError::kNone);
            std::string data = Bytes(100000, 3);
            // Written in uneven pieces, as a copy loop would.
            for (uint32_t at = 0; at < data.size(); at += 3001) {
                // 3001 divides no cluster evenly, so pieces start and end inside clusters. 33 full
                // pieces make 99033 bytes, and the last one is cut to 967.
                uint32_t n = std::min<uint32_t>(3001, static_cast<uint32_t>(data.size()) - at);
                ASSERT_EQ(v.WriteFile(&file, at, data.data() + at, n), n);
            }
            // Many small files fill the sub-directory past one cluster.
            for (int i = 0; i < 40; ++i) {
                // The format gives 11 characters, and the twelfth byte is for snprintf's
                // terminator. With '.', '..' and README.TXT the directory reaches 43 entries, 1376
                // bytes, more than the floppy's 1024-byte cluster.
                char n11[12];
                std::snprintf(n11, sizeof n11, "F%07d   ", i);
                DirEntry small;
                ASSERT_EQ(machine::fat::CreateEntry(v, dir.Cluster(), n11, 0x20,
                                                    PackDate(1995, 5, 6), 0, &small),
                          FatError::kNone);
                std::string bytes = "file " + std::to_string(i);
                ASSERT_EQ(v.WriteFile(&small, 0, bytes.data(), static_cast<uint32_t>(bytes.size())),
                          static_cast<long>(bytes.size()));
            }
            // Commit is what puts the changes in the image file, so it has to come before the
            // tools read it.
            ASSERT_TRUE(v.Commit());
            EXPECT_LT(v.FreeClusters(), free0);
        }
        ToolRun fsck = RunTool("fsck.fat -n " + Quote(img));
        EXPECT_EQ(fsck.exit, 0) << k.name << "\n" << fsck.output;
        std::string out = temp.path() + "/out.bin";
        // The second case writes the same output file again, and -n keeps mcopy from asking about
        // the overwrite.
        ASSERT_EQ(RunTool("mcopy -n -i " + Quote(img) + " ::LEARN/README.TXT " + Quote(out)).exit,
                  0);
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print 100000 bytes.
        EXPECT_TRUE(ReadHostFile(out) == Bytes(100000, 3)) << k.name;
        // The last small file's entry starts at byte 42 * 32 = 1344 of the directory, past the
        // floppy's first cluster, so the tools find it only if the directory's chain was extended
        // properly.
        ToolRun last = RunTool("mtype -i " + Quote(img) + " ::LEARN/F0000039");
        EXPECT_EQ(last.output, "file 39") << k.name;
        EXPECT_FALSE(HostExists(ImageFile::LogPath(img))) << "the log goes once the image holds it";
    }
}

TEST_F(FatVolumeTest, DeleteRenameResizeAndFullRoot) {
    std::string img = temp.path() + "/D.IMG";
    // -r 16 gives a root of 16 entries, and no label is asked for, so 16 files fill it exactly.
    ASSERT_EQ(
        RunTool("mkfs.fat -C -F 12 -f 2 -r 16 -s 1 -S 512 -M 0xF0 -g 2/18 " + Quote(img) + " 1440")
            .exit,
        0);
    Volume v;
    std::string why;
    ASSERT_TRUE(MountImage(img, &v, &why)) << why;
    uint32_t free0 = v.FreeClusters();
    std::vector<DirEntry> entries;
    for (int i = 0; i < 16; ++i) {
        char n11[12];
        std::snprintf(n11, sizeof n11, "N%02d        ", i);
        DirEntry e;
        ASSERT_EQ(machine::fat::CreateEntry(v, 0, n11, 0x20, 0, 0, &e), FatError::kNone) << i;
        // Three bytes take one cluster per file, which the free count at the end depends on.
        ASSERT_EQ(v.WriteFile(&e, 0, "abc", 3), 3);
        entries.push_back(e);
    }
    DirEntry extra;
    EXPECT_EQ(machine::fat::CreateEntry(v, 0, "EXTRA      ", 0x20, 0, 0, &extra), FatError::kFull)
        << "a full root directory takes no entry";
    // Frees N03's slot as well as its cluster; the creation that failed a moment ago now succeeds
    // in slot 3.
    machine::fat::DeleteEntry(v, entries[3]);
    ASSERT_EQ(machine::fat::CreateEntry(v, 0, "EXTRA      ", 0x20, 0, 0, &extra), FatError::kNone);
    EXPECT_EQ(extra.index, 3u) << "the first free slot is used";
    ASSERT_EQ(v.Resize(&extra, 5000), FatError::kNone);
    // Filled with x first, so that the zeros compared below must have come from the read.
    std::string back(5000, 'x');
    ASSERT_EQ(v.ReadFile(extra, 0, back.data(), 5000), 5000);
    EXPECT_EQ(back, std::string(5000, '\0')) << "an extension reads as zeros";
    // From 5000 bytes, ten clusters of 512, back to 10 bytes in one; the other nine must return to
    // the free count.
    ASSERT_EQ(v.Resize(&extra, 10), FatError::kNone);
    DirEntry moved;
    ASSERT_EQ(machine::fat::MoveEntry(v, entries[5], 0, "RENAMED TXT", &moved), FatError::kNone);
    EXPECT_EQ(moved.where, entries[5].where) << "a rename in place keeps the slot";
    ASSERT_TRUE(v.Commit());
    // Fifteen of the first files remain, at one cluster each, plus EXTRA with one: 16 in use.
    EXPECT_EQ(v.FreeClusters(), free0 - 16);
    // Assigning an empty volume lets go of the image before the tools look at it.
    v = Volume{};
    ToolRun fsck = RunTool("fsck.fat -n " + Quote(img));
    EXPECT_EQ(fsck.exit, 0) << fsck.output;
    ToolRun dir = RunTool("mdir -b -i " + Quote(img) + " ::");
    EXPECT_NE(dir.output.find("RENAMED.TXT"), std::string::npos) << dir.output;
    EXPECT_NE(dir.output.find("EXTRA"), std::string::npos) << dir.output;
    // N03 must be gone from the listing, since EXTRA has taken over its slot.
    EXPECT_EQ(dir.output.find("N03"), std::string::npos) << dir.output;
}

TEST_F(FatVolumeTest, FindsTheVolume) {
    // A partitioned hard disk: the first FAT partition; a DOS 1.x floppy
    // without a parameter block: its media byte and the image's size.
    std::string disk = temp.path() + "/HDD.IMG";
    ASSERT_EQ(RunTool("truncate -s 20M " + Quote(disk)).exit, 0);
    // The volume starts at sector 2048 and is 9216 blocks of 1024 bytes long, which is 18432
    // sectors.
    ASSERT_EQ(RunTool("mkfs.fat -F 16 --offset 2048 " + Quote(disk) + " 9216").exit, 0);
    {
        // The partition table: entry 1 a type 06 partition from sector 2048.
        std::string mbr(512, '\0');
        // The last eight bytes are two little-endian numbers: the start 0x0800 = 2048 and the
        // length 0x4800 = 18432 sectors, which must agree with what mkfs.fat was given.
        unsigned char entry[16] = {0x80, 0,    0, 0, 0x06, 0,    0, 0,
                                   0x00, 0x08, 0, 0, 0x00, 0x48, 0, 0};
        std::memcpy(mbr.data() + 446, entry, 16);
        mbr[510] = '\x55';
        mbr[511] = '\xAA';
        ASSERT_EQ(RunTool("printf '' | dd of=" + Quote(disk) + " conv=notrunc status=none").exit,
                  0);
        // Opened for update, because opening with w would cut the image to nothing before the
        // sector is written.
        FILE* f = fopen(disk.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(mbr.data(), 1, 512, f), 512u);
        fclose(f);
    }
    Volume v;
    std::string why;
    ASSERT_TRUE(MountImage(disk, &v, &why)) << why;
    // The offset is kept in bytes from the start of the image, here 1048576.
    EXPECT_EQ(v.Geo().offset, 2048u * 512);
    EXPECT_EQ(v.Geo().fatBits, 16);

    std::string old = temp.path() + "/OLD.IMG";
    ASSERT_EQ(
        RunTool("mkfs.fat -C -F 12 -f 2 -r 112 -s 2 -S 512 -M 0xFD -g 2/9 " + Quote(old) + " 360")
            .exit,
        0);
    // Zeroes bytes 11 to 61 of the boot sector, the parameter block with its own copy of the media
    // byte. What remains to go by is the media byte at the start of the FAT and the file's size.
    ASSERT_EQ(RunTool("dd if=/dev/zero of=" + Quote(old) +
                      " bs=1 seek=11 count=51 conv=notrunc status=none")
                  .exit,
              0);
    Volume o;
    ASSERT_TRUE(MountImage(old, &o, &why)) << why;
    EXPECT_FALSE(o.Geo().fromParameterBlock);
    // 720 sectors less 1 for boot, 4 for two FATs and 7 for 112 root entries leave 708, and at 2
    // per cluster that is 354.
    EXPECT_EQ(o.Geo().clusterCount, 354u);
    EXPECT_FALSE(o.Damaged()) << o.DamageReport();
}

TEST_F(FatVolumeTest, FatTypeByClusterCountNotByLabel) {
    // A FAT12-sized volume whose boot sector claims FAT16 is FAT12.
    std::string img = temp.path() + "/T.IMG";
    ASSERT_EQ(RunTool("mkfs.fat -C -F 12 " + Quote(img) + " 1440").exit, 0);
    // Byte 54 is where the boot sector keeps its FAT type text. The 2847 clusters of this floppy
    // are below the limit of 4085, so it is FAT12 whatever the text says.
    ASSERT_EQ(RunTool("printf 'FAT16   ' | dd of=" + Quote(img) +
                      " bs=1 seek=54 conv=notrunc status=none")
                  .exit,
              0);
    Volume v;
    std::string why;
    ASSERT_TRUE(MountImage(img, &v, &why)) << why;
    EXPECT_EQ(v.Geo().fatBits, 12);
}

// Damaged tables: each is found by the walk at mount (or refuses the image
// outright); nothing hangs, nothing is written.
TEST_F(FatVolumeTest, DamagedImages) {
    struct Case {
        // One damaged image: the patches are written over a fresh floppy, then the mount must
        // either be refused or give a volume whose damage report contains the given text.
        const char* name;
        // Bytes to patch: offset in the image and the bytes.
        std::vector<std::pair<long, std::string>> patches;
        bool refused;  // no volume at all
        const char* report;
    };
    // Layout of the tools' 1.44M floppy: FAT at 512 (FAT12), root at
    // 19*512, data from sector 33; README.TXT is cluster 2, BIG.BIN from 3.
    const long root = 19 * 512;
    // The cross-link patch gives HIDDEN.SYS, slot 3, a first cluster of 3, where BIG.BIN starts.
    // The size patch makes README.TXT 65536 bytes long with one cluster behind it. The boot sector
    // patches hit sectors per cluster (13), FAT copies (16) and sectors per FAT (22); one FAT
    // sector holds 341 entries of 12 bits, far too few. Strings carry a length because they
    // contain zero bytes.
    std::vector<Case> cases = {
        // Cluster 3's entry is the high nibble of byte 4 and byte 5 of the
        // FAT (cluster 2's high nibble, F, stays in the low nibble).
        {"loop", {{512 + 4, std::string("\x3F\x00", 2)}}, false, "loops"},           // 3 -> 3
        {"out of range", {{512 + 4, std::string("\x0F\xFF", 2)}}, false, "leaves"},  // 3 -> FF0
        {"cross-link", {{root + 32 * 3 + 26, std::string("\x03\x00", 2)}}, false, "cross-linked"},
        {"self-containing", {{0, ""}}, false, "twice"},
        {"size beyond chain",
         {{root + 32 * 1 + 28, std::string("\x00\x00\x01\x00", 4)}},
         false,
         "past its chain"},
        {"sectors per cluster not a power of two", {{13, std::string("\x03", 1)}}, true, ""},
        {"no sectors per cluster", {{13, std::string("\x00", 1)}}, true, ""},
        {"no FAT copies", {{16, std::string("\x00", 1)}}, true, ""},
        {"more clusters than the FAT holds", {{22, std::string("\x01\x00", 2)}}, true, ""},
    };
    for (Case& k : cases) {
        // A new floppy for each case, so that one damage never mixes with another.
        std::string img = ToolFloppy();
        if (std::string(k.name) == "self-containing") {
            // SUB's own cluster as a sub-directory entry inside SUB.
            Volume v;
            std::string why;
            ASSERT_TRUE(MountImage(img, &v, &why));
            DirEntry sub;
            ASSERT_TRUE(Find(v, 0, "SUB", &sub));
            DirEntry self;
            ASSERT_EQ(machine::fat::CreateEntry(v, sub.Cluster(), "SELF       ", 0x10, 0, 0, &self),
                      FatError::kNone);
            // Changes the entry in memory only; WriteEntry then stores it in the directory.
            self.SetCluster(sub.Cluster());
            v.WriteEntry(self);
            ASSERT_TRUE(v.Commit());
        }
        FILE* f = fopen(img.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        for (auto& [at, bytes] : k.patches) {
            if (!bytes.empty()) {
                fseek(f, at, SEEK_SET);
                fwrite(bytes.data(), 1, bytes.size(), f);
            }
        }
        fclose(f);
        // Taken after the damage and before the mount, so that the comparison at the end shows
        // what mounting and reading did to the file.
        std::string before = ReadHostFile(img);
        Volume v;
        std::string why;
        bool mounted = MountImage(img, &v, &why);
        // A refusal must give a reason, and there is no volume to go on with.
        if (k.refused) {
            EXPECT_FALSE(mounted) << k.name;
            EXPECT_FALSE(why.empty()) << k.name;
            continue;
        }
        ASSERT_TRUE(mounted) << k.name << ": " << why;
        EXPECT_TRUE(v.Damaged()) << k.name;
        EXPECT_NE(v.DamageReport().find(k.report), std::string::npos)
            << k.name << ": " << v.DamageReport();
        EXPECT_FALSE(v.Writable()) << k.name;
        // Reading every file ends (a failure or the bytes), and nothing is written.
        std::vector<DirEntry> entries;
        (void)v.ReadDirectory(0, &entries);
        // The results don't matter here, since a damaged chain may fail or give bytes. What is
        // tested is that every read returns.
        for (const DirEntry& e : entries) {
            std::string buffer(e.Size(), '\0');
            (void)v.ReadFile(e, 0, buffer.data(), e.Size());
        }
        DirEntry no;
        // Any error will do, but the entry must not be made. The commit that follows succeeds
        // because it has nothing to write.
        EXPECT_NE(machine::fat::CreateEntry(v, 0, "NEW        ", 0x20, 0, 0, &no), FatError::kNone);
        EXPECT_TRUE(v.Commit());
        EXPECT_TRUE(ReadHostFile(img) == before) << k.name;
    }
}

TEST_F(FatVolumeTest, RedoLogReplayedWhenCompleteDroppedWhenNot) {
    std::string img = ToolFloppy();
    std::string log = ImageFile::LogPath(img);
    std::string original = ReadHostFile(img);
    // The bytes one change gives, from a commit on a copy.
    std::string copy = temp.path() + "/COPY.IMG";
    WriteHostFile(copy, original);
    {
        // Works on the image file alone, without a volume. Sector 33 is the first data sector,
        // where README.TXT's seven bytes lie.
        ImageFile f;
        std::string why;
        ASSERT_TRUE(f.Open(copy, false, &why)) << why;
        ASSERT_TRUE(f.Write(33 * 512, "CHANGED", 7));
        ASSERT_TRUE(f.Commit());
    }
    std::string changed = ReadHostFile(copy);
    ASSERT_NE(changed, original);
    // The log of that change for the original image, in the documented
    // form: as a run stopped before (cut short) or after its flush left it.
    auto makeLog = [&](bool complete) {
        // The body is 528 bytes: an 8-byte mark, which is seven characters and the string's own
        // zero, then the sector number as 8 bytes, then the sector's 512 new bytes.
        std::string body = std::string("CVREDO1", 8);
        uint64_t unit = 33;
        body.append(reinterpret_cast<const char*>(&unit), 8);
        body.append(changed.substr(33 * 512, 512));
        // A bitwise CRC-32 over the whole body, mark and sector number included, but not over the
        // commit record. The expression 0u - (crc & 1u) is all ones when the low bit is set and
        // zero otherwise, so the polynomial is applied without a branch.
        uint32_t crc = ~0u;
        for (unsigned char c : body) {
            crc ^= c;
            for (int b = 0; b < 8; ++b) {
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        crc = ~crc;
        std::string commit = std::string("COMMIT\0\0", 8);
        uint32_t count = 1;
        commit.append(reinterpret_cast<const char*>(&count), 4);
        commit.append(reinterpret_cast<const char*>(&crc), 4);
        // The commit record is 16 bytes: mark, count and CRC. Cutting it to 10 leaves the mark and
        // half the count but no CRC, so the mark alone mustn't be taken as proof of a complete
        // log.
        WriteHostFile(log, complete ? body + commit : body + commit.substr(0, 10));
    };
    makeLog(false);
    {
        // Opening is all it takes; neither a mount nor a commit is needed for the log to be dealt
        // with.
        ImageFile f;
        std::string why;
        ASSERT_TRUE(f.Open(img, false, &why)) << why;
    }
    EXPECT_TRUE(ReadHostFile(img) == original) << "an incomplete log is dropped";
    EXPECT_FALSE(HostExists(log));
    // The image still has its original bytes after the dropped log, so the same file serves for
    // the complete one.
    makeLog(true);
    {
        ImageFile f;
        std::string why;
        ASSERT_TRUE(f.Open(img, false, &why)) << why;
    }
    EXPECT_TRUE(ReadHostFile(img) == changed) << "a complete log is replayed";
    EXPECT_FALSE(HostExists(log));
}

TEST_F(FatVolumeTest, ImageLockedWhileOpen) {
    std::string img = ToolFloppy();
    ImageFile first;
    std::string why;
    ASSERT_TRUE(first.Open(img, false, &why)) << why;
    ImageFile second;
    // Even a read-only open is refused while the first holds the image. It succeeds once the first
    // is closed, with no wait between.
    EXPECT_FALSE(second.Open(img, true, &why));
    EXPECT_NE(why.find("in use"), std::string::npos) << why;
    first.Close();
    EXPECT_TRUE(second.Open(img, true, &why)) << why;
}

TEST_F(FatVolumeTest, FormattedFloppiesPassTheTools) {
    // The labels are 11 characters padded with spaces, as they are stored on the disk.
    struct Case {
        long long size;
        const char* label;
    } cases[] = {{368640, "DISK ONE   "},
                 {737280, "DISK TWO   "},
                 {1228800, "THREE      "},
                 {1474560, "FOUR       "}};
    for (const Case& k : cases) {
        std::string img = temp.path() + "/F" + std::to_string(k.size) + ".IMG";
        machine::fat::Geometry g;
        ASSERT_TRUE(machine::fat::FloppyGeometry(k.size, &g));
        ImageFile f;
        std::string why;
        ASSERT_TRUE(f.CreateNew(img, k.size, &why)) << why;
        machine::fat::FormatOptions options;
        std::memcpy(options.label, k.label, 11);
        // The serial is worked out from the label, so the image doesn't depend on when the test
        // runs.
        options.serial = machine::fat::DeterministicSerial(k.label);
        options.date = PackDate(1995, 1, 2);
        ASSERT_TRUE(machine::fat::FormatImage(f, g, options));
        // Closed before the tools and the mount below, which would be refused while this object
        // still has the image open.
        f.Close();
        ToolRun fsck = RunTool("fsck.fat -n " + Quote(img));
        EXPECT_EQ(fsck.exit, 0) << k.size << "\n" << fsck.output;
        ToolRun label = RunTool("mlabel -s -i " + Quote(img) + " ::");
        EXPECT_NE(label.output.find(std::string(k.label).substr(0, 4)), std::string::npos)
            << label.output;
        Volume v;
        ASSERT_TRUE(MountImage(img, &v, &why)) << why;
        EXPECT_FALSE(v.Damaged());
        // A fresh disk has no cluster in use; the label takes a root entry only.
        EXPECT_EQ(v.FreeClusters(), v.Geo().clusterCount);
    }
}

}  // namespace

namespace {

// A run killed between a commit's flushed log and its write in place: the
// image is as before, the log complete; the next mapping replays it and
// the image holds the whole change, sound for fsck.fat.
TEST_F(FatVolumeTest, KilledBetweenTheLogAndTheWriteMountsConsistent) {
    std::string img = ToolFloppy();
    std::string before = ReadHostFile(img);
    // The child does the write and dies in the middle of it, while the parent keeps the path and
    // the bytes from before for comparison.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook ends the process at once with _exit, so no destructor can tidy up the log or
        // finish the write. It is set in the child only, and the parent's later mount runs without
        // it.
        ImageFile::SetAfterLogFlushed([] { _exit(7); });
        Volume v;
        std::string why;
        if (!MountImage(img, &v, &why)) {
            // Each way out of the child has its own code: 1 for the mount, 2 for the file, 7 for
            // the hook, and 3 if the commit came back without the hook ending it.
            _exit(1);
        }
        DirEntry e;
        if (machine::fat::CreateEntry(v, 0, "NEWFILE TXT", 0x20, PackDate(2000, 1, 1), 0, &e) !=
                FatError::kNone ||
            v.WriteFile(&e, 0, "written whole", 13) != 13) {
            _exit(2);
        }
        (void)v.Commit();
        _exit(3);
    }
    int status = 0;
    // The image may be read only after the child has ended, which also releases its lock.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7) << "stopped after the log was flushed";
    EXPECT_TRUE(ReadHostFile(img) == before) << "nothing written in place yet";
    EXPECT_TRUE(HostExists(ImageFile::LogPath(img)));
    {
        Volume v;
        std::string why;
        // This mount replays the log before the tables are read, so the new entry, its cluster
        // chain and its data appear together.
        ASSERT_TRUE(MountImage(img, &v, &why)) << why;
        EXPECT_FALSE(v.Damaged()) << v.DamageReport();
        DirEntry e;
        ASSERT_TRUE(Find(v, 0, "NEWFILE.TXT", &e));
        EXPECT_EQ(ReadWhole(v, e), "written whole");
    }
    EXPECT_FALSE(HostExists(ImageFile::LogPath(img)));
    ToolRun fsck = RunTool("fsck.fat -n " + Quote(img));
    EXPECT_EQ(fsck.exit, 0) << fsck.output;
}

}  // namespace

namespace {

// Every floppy format mkfs.fat makes, 160K to 2.88M and DMF's 1.68M: the
// volume is taken by its parameter block, with the tools' cluster count,
// and takes a write fsck.fat finds sound. The DOS 1.x sizes mount by their
// media byte and size alone once the parameter block is wiped.
TEST_F(FatVolumeTest, EveryFloppyFormat) {
    // The options have to describe each size in full, since sides, sectors per track, root entries
    // and cluster size differ from one format to the next. For 160K, 320 sectors less 1, 2 and 4
    // leave 313 clusters.
    struct Case {
        int kilobytes;
        const char* options;  // mkfs.fat's geometry
        bool dos1;            // a DOS 1.x size
    } cases[] = {
        {160, "-r 64 -s 1 -M 0xFE -g 1/8", true},     {180, "-r 64 -s 1 -M 0xFC -g 1/9", true},
        {320, "-r 112 -s 2 -M 0xFF -g 2/8", true},    {360, "-r 112 -s 2 -M 0xFD -g 2/9", true},
        {720, "-r 112 -s 2 -M 0xF9 -g 2/9", false},   {1200, "-r 224 -s 1 -M 0xF9 -g 2/15", false},
        {1440, "-r 224 -s 1 -M 0xF0 -g 2/18", false}, {1680, "-r 16 -s 4 -M 0xF0 -g 2/21", false},
        {2880, "-r 240 -s 2 -M 0xF0 -g 2/36", false},
    };
    for (const Case& k : cases) {
        // Adds the size to every failure message from here to the end of this turn.
        SCOPED_TRACE(k.kilobytes);
        std::string img = temp.path() + "/F" + std::to_string(k.kilobytes) + ".IMG";
        ASSERT_EQ(RunTool("mkfs.fat -C -F 12 -f 2 -S 512 " + std::string(k.options) + " " +
                          Quote(img) + " " + std::to_string(k.kilobytes))
                      .exit,
                  0);
        // Run before the module touches the image, because its summary gives the tools' own
        // cluster count to compare with.
        ToolRun fresh = RunTool("fsck.fat -n " + Quote(img));
        uint32_t clusters = 0;
        {
            Volume v;
            std::string why;
            ASSERT_TRUE(MountImage(img, &v, &why)) << why;
            EXPECT_EQ(v.Geo().fatBits, 12);
            EXPECT_TRUE(v.Geo().fromParameterBlock);
            clusters = v.Geo().clusterCount;
            // The summary ends in used/total clusters, so the slash in front makes the whole total
            // match and not just its last digits.
            EXPECT_NE(fresh.output.find("/" + std::to_string(clusters) + " clusters"),
                      std::string::npos)
                << fresh.output;
            DirEntry e;
            ASSERT_EQ(machine::fat::CreateEntry(v, 0, "DATA    BIN", 0x20, 0, 0, &e),
                      FatError::kNone);
            std::string data = Bytes(20000, 7);
            ASSERT_EQ(v.WriteFile(&e, 0, data.data(), 20000), 20000);
            ASSERT_TRUE(v.Commit());
        }
        ToolRun fsck = RunTool("fsck.fat -n " + Quote(img));
        EXPECT_EQ(fsck.exit, 0) << fsck.output;
        EXPECT_TRUE(RunTool("mtype -i " + Quote(img) + " ::DATA.BIN").output == Bytes(20000, 7));
        if (k.dos1) {
            // Wiped only after the file was written, so the layout guessed from the media byte and
            // size must find the same root, FAT and data as the parameter block did. A wrong root
            // size or cluster size would show in the count or in the bytes read back.
            ASSERT_EQ(RunTool("dd if=/dev/zero of=" + Quote(img) +
                              " bs=1 seek=11 count=51 conv=notrunc status=none")
                          .exit,
                      0);
            Volume v;
            std::string why;
            ASSERT_TRUE(MountImage(img, &v, &why)) << why;
            EXPECT_FALSE(v.Geo().fromParameterBlock);
            EXPECT_EQ(v.Geo().clusterCount, clusters);
            DirEntry e;
            ASSERT_TRUE(Find(v, 0, "DATA.BIN", &e));
            EXPECT_TRUE(ReadWhole(v, e) == Bytes(20000, 7));
        }
    }
}

}  // namespace
