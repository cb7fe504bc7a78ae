// The DOS file services on a disk image against the same calls on a host
// directory: one table, a column per backend where the answers differ by
// design (find order, attributes kept, the label, a full root directory,
// the archive bit), and the image-only rules (names exactly as stored,
// long-name slots skipped, new entries zeroed, damaged volumes
// write-protected, one image mapped once, free= refused).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/dos_machine_fixture.h"
#include "../support/fat_tools.h"
#include "machine/dos_drives.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"
#include "machine/fat_entries.h"
#include "machine/fat_format.h"
#include "machine/fat_image_file.h"
#include "machine/fat_volume.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

// A 360K floppy image with a 16-entry root directory and a label.
std::string SmallImage(const std::string& path, const char* label = "TESTDISK   ") {
    machine::fat::Geometry g;
    // 368640 bytes are 720 sectors of 512, the 360K format.
    EXPECT_TRUE(machine::fat::FloppyGeometry(368640, &g));
    // 16 entries of 32 bytes fill one sector, so a test can fill the root directory with a few
    // files.
    g.rootEntries = 16;
    std::string why;
    // The root size was changed by hand, so the geometry is checked again before anything is
    // formatted with it.
    EXPECT_TRUE(machine::fat::CheckGeometry(&g, &why)) << why;
    machine::fat::ImageFile image;
    EXPECT_TRUE(image.CreateNew(path, 368640, &why)) << why;
    machine::fat::FormatOptions options;
    // A volume label is 11 bytes, padded with blanks and without a terminator. A caller's label
    // must be at least that long, or the copy reads past its end.
    std::memcpy(options.label, label, 11);
    options.serial = 1234;
    EXPECT_TRUE(machine::fat::FormatImage(image, g, options));
    // The local image object is destroyed on return, before the caller boots a drive on the path.
    return path;
}

// Runs one search to its end and joins the names with blanks in the order found, so that a single
// string shows both the matches and their order.
std::string Names(const char* pattern, unsigned mask) {
    dos::FindData area{};
    std::string out;
    for (int r = dos::DosFindFirst(pattern, mask, &area); r == 0; r = dos::DosFindNext(&area)) {
        out += out.empty() ? "" : " ";
        out += area.name;
    }
    // Nothing found gives the error of the failed search as a decimal number: "18" is no more
    // files.
    if (out.empty()) {
        return std::to_string(dos::DosLastError());
    }
    return out;
}

// Creates the file, or empties an existing one, writes the bytes and closes it. The answer is
// "ok", the error number of a failed create, or "short".
std::string Made(const char* path, const std::string& bytes) {
    int h = dos::DosCreate(path, 0);
    if (h < 0) {
        return std::to_string(dos::DosLastError());
    }
    int n = dos::DosWrite(h, bytes.data(), static_cast<unsigned>(bytes.size()));
    int c = dos::DosClose(h);
    // A failed close counts as "short" too. With empty bytes a count of 0 is the full length, so
    // an empty file is "ok".
    return n == static_cast<int>(bytes.size()) && c == 0 ? "ok" : "short";
}

std::string Attributes(const char* path) {
    unsigned a = 0;
    if (dos::DosGetAttributes(path, &a) != 0) {
        return "error " + std::to_string(dos::DosLastError());
    }
    char text[8];
    // Two hex digits, so bits can be read off the expected text: "22" is archive (20) with hidden
    // (02).
    std::snprintf(text, sizeof text, "%02X", a);
    return text;
}

// The call is made as the argument, so DosLastError is read straight after it, before another call
// can change the code.
std::string Result(int r) {
    return r == 0 ? "ok" : std::to_string(dos::DosLastError());
}

// One call with its expected answer as text. The function runs once for each backend, so it must
// open and close its own handles.
struct Step {
    const char* what;
    std::function<std::string()> call;
    const char* onDirectory;
    const char* onImage;  // null: as on a directory
};

// The steps form one script: each relies on the files, attributes and free slots left by those
// before it. A step added or moved changes the expected answers further down.
TEST(ImageDriveTest, FileServicesOnBothBackends) {
    std::vector<Step> steps = {
        {"create B.TXT", [] { return Made("C:\\B.TXT", "bbbbb"); }, "ok", nullptr},
        {"create A.TXT", [] { return Made("C:\\A.TXT", "aa"); }, "ok", nullptr},
        {"make SUB", [] { return Result(dos::DosMakeDir("C:\\SUB")); }, "ok", nullptr},
        {"file in SUB", [] { return Made("C:\\SUB\\IN.DAT", "in"); }, "ok", nullptr},
        // A directory lists in sorted order; an image in on-disk order,
        // its label included for the volume bit.
        {"find *.* with directories", [] { return Names("C:\\*.*", dos::kAttrDirectory); },
         "A.TXT B.TXT SUB", "B.TXT A.TXT SUB"},
        {"find in SUB", [] { return Names("C:\\SUB\\*.*", dos::kAttrDirectory); }, ". .. IN.DAT",
         nullptr},
        {"'.' and '..' need the directory bit", [] { return Names("C:\\SUB\\*.*", 0); }, "IN.DAT",
         nullptr},
        {"the label (attribute 8)", [] { return Names("C:\\*.*", dos::kAttrVolume); }, "18",
         "TESTDISK"},
        {"a fresh file's attributes", [] { return Attributes("C:\\B.TXT"); }, "20", nullptr},
        {"hide A.TXT", [] { return Result(dos::DosSetAttributes("C:\\A.TXT", dos::kAttrHidden)); },
         "ok", nullptr},
        // The host keeps only the read-only bit.
        {"A.TXT's attributes", [] { return Attributes("C:\\A.TXT"); }, "20", "02"},
        {"attribute 0 finds no hidden file", [] { return Names("C:\\*.*", 0); }, "A.TXT B.TXT",
         "B.TXT"},
        {"a directory's attributes", [] { return Attributes("C:\\SUB"); }, "10", nullptr},
        // A written file gets the archive bit back at close.
        {"write A.TXT again",
         [] {
             int h = dos::DosOpen("C:\\A.TXT", dos::kOpenWrite);
             int n = dos::DosWrite(h, "x", 1);
             // The close belongs to the result because it puts the archive bit back. On the image
             // A.TXT was hidden, 02, so it then reads 22.
             return Result(h >= 0 && n == 1 ? dos::DosClose(h) : -1);
         },
         "ok", nullptr},
        {"A.TXT after the write", [] { return Attributes("C:\\A.TXT"); }, "20", "22"},
        {"delete B.TXT", [] { return Result(dos::DosDelete("C:\\B.TXT")); }, "ok", nullptr},
        // A new entry takes the first free slot: the one B.TXT had.
        {"create C.TXT", [] { return Made("C:\\C.TXT", "c"); }, "ok", nullptr},
        {"find order after",
         [] { return Names("C:\\*.*", dos::kAttrDirectory | dos::kAttrHidden); }, "A.TXT C.TXT SUB",
         "C.TXT A.TXT SUB"},
        {"rename into SUB", [] { return Result(dos::DosRename("C:\\C.TXT", "C:\\SUB\\D.TXT")); },
         "ok", nullptr},
        {"SUB after the move", [] { return Names("C:\\SUB\\*.*", 0); }, "D.TXT IN.DAT",
         "IN.DAT D.TXT"},
        {"read the moved file",
         [] {
             // The byte shows that the rename moved the contents along with the name: C.TXT was
             // written with "c".
             int h = dos::DosOpen("C:\\SUB\\D.TXT", dos::kOpenRead);
             char c = 0;
             int n = dos::DosRead(h, &c, 1);
             (void)dos::DosClose(h);
             return n == 1 ? std::string(1, c) : std::string("none");
         },
         "c", nullptr},
        {"remove a full directory", [] { return Result(dos::DosRemoveDir("C:\\SUB")); }, "5",
         nullptr},
        // The root of the image holds 16 entries: the label, A.TXT and SUB
        // are in (C.TXT's slot was freed by the move), so the fourteenth
        // new file finds it full (5).
        {"fill the root",
         [] {
             // The files are empty so that root slots run out and not disk space. The answer names
             // the first index that failed: 0 to 12 take the 13 free slots, and 13 gets error 5.
             for (int i = 0; i < 14; ++i) {
                 std::string name = "C:\\F" + std::to_string(i) + ".TXT";
                 std::string made = Made(name.c_str(), "");
                 if (made != "ok") {
                     return std::to_string(i) + ": " + made;
                 }
             }
             return std::string("ok");
         },
         "ok", "13: 5"},
        {"a directory in the full root", [] { return Result(dos::DosMakeDir("C:\\NEWDIR")); }, "ok",
         "5"},
        {"set a date and close",
         [] {
             int h = dos::DosOpen("C:\\A.TXT", dos::kOpenReadWrite);
             (void)dos::DosWrite(h, "y", 1);
             // Shifts bind tighter than |, so this is 14 << 9 | 3 << 5 | 4 = 7268, which is
             // 1994-03-04.
             uint16_t date = (1994 - 1980) << 9 | 3 << 5 | 4;
             // Seconds are stored in units of two: 10, 20 and 15 give 21135, which is 10:20:30.
             uint16_t time = 10 << 11 | 20 << 5 | 15;
             // Set after the write and before the close, so the close has to keep this date and
             // not put the time of the write in its place.
             int set = dos::DosSetFileTime(h, date, time);
             (void)dos::DosClose(h);
             // On the image A.TXT is still hidden. Without the hidden bit the search would miss
             // it, leave the area zeroed and answer "lost".
             dos::FindData area{};
             (void)dos::DosFindFirst("C:\\A.TXT", dos::kAttrHidden, &area);
             return set == 0 && area.date == date && area.time == time ? "kept" : "lost";
         },
         "kept", nullptr},
        {"seek past the end and write",
         [] {
             int h = dos::DosOpen("C:\\A.TXT", dos::kOpenReadWrite);
             // Seeking past the end is allowed and returns the position asked for. The one byte
             // written at 5000 then makes the length 5001.
             long at = dos::DosSeek(h, 5000, dos::kSeekSet);
             int n = dos::DosWrite(h, "z", 1);
             long length = dos::DosFileLength(h);
             (void)dos::DosSeek(h, 2500, dos::kSeekSet);
             // Position 2500 lies in the gap, which must read as zero. Starting from 'q' tells a
             // real zero from a read that stored nothing, which would show as 113.
             char c = 'q';
             (void)dos::DosRead(h, &c, 1);
             (void)dos::DosClose(h);
             return std::to_string(at) + " " + std::to_string(n) + " " + std::to_string(length) +
                    " " + std::to_string(static_cast<int>(c));
         },
         "5000 1 5001 0", nullptr},
        {"cut to 10",
         [] {
             // The step before left 5001 bytes, so this is a real cut, and the new length is read
             // through the handle that made it.
             int h = dos::DosOpen("C:\\A.TXT", dos::kOpenReadWrite);
             int r = dos::DosChangeSize(h, 10);
             long length = dos::DosFileLength(h);
             (void)dos::DosClose(h);
             return Result(r) + " " + std::to_string(length);
         },
         "ok 10", nullptr},
    };
    // Each pass gets a new disk, since the script must start from an empty root.
    for (bool image : {false, true}) {
        TempDir temp;
        // Only the path differs: an image file or a host directory. The drive is mapped by the
        // same call either way.
        std::string disk = image ? SmallImage(temp.path() + "/C.IMG") : temp.Dir("c");
        BootDrives({Fixed('C', disk)});
        for (const Step& step : steps) {
            const char* want = image && step.onImage ? step.onImage : step.onDirectory;
            // EXPECT lets the script run on after a mismatch. As the steps build on each other,
            // the first failure listed is the one to look at.
            EXPECT_EQ(step.call(), want) << (image ? "image: " : "directory: ") << step.what;
        }
    }
}

TEST(ImageDriveTest, NamesExactlyAsStored) {
    TempDir temp;
    std::string path = SmallImage(temp.path() + "/N.IMG");
    {
        // The entries are put in through the volume code below the DOS services. The inner block
        // ends the volume before BootDrives maps the same file.
        machine::fat::ImageFile* raw = new machine::fat::ImageFile;
        std::string why;
        ASSERT_TRUE(raw->Open(path, false, &why)) << why;
        machine::fat::Volume v;
        // From here the unique_ptr owns the image object, so nothing deletes raw by hand.
        ASSERT_TRUE(v.Mount(std::unique_ptr<machine::fat::ImageFile>(raw), &why)) << why;
        machine::fat::DirEntry e;
        // A long-name slot, a lower-case name, a name beginning with E5 (05).
        ASSERT_EQ(machine::fat::CreateEntry(v, 0, "A\0b\0c\0d\0e\0\0", 0x0F, 0, 0, &e),
                  machine::fat::FatError::kNone);
        // A directory name is 11 bytes, eight and three, padded with blanks and without the dot;
        // find puts the dot back.
        ASSERT_EQ(machine::fat::CreateEntry(v, 0, "readme  txt", 0x20, 0, 0, &e),
                  machine::fat::FatError::kNone);
        // E5 as first byte marks a deleted entry, so a name that really begins with it is stored
        // with 05, and find turns it back. The escape ends before X, which is no hex digit.
        ASSERT_EQ(machine::fat::CreateEntry(v, 0, "\x05XY     DAT", 0x20, 0, 0, &e),
                  machine::fat::FatError::kNone);
        // The new entries must be committed while the volume is still there.
        ASSERT_TRUE(v.Commit());
    }
    BootDrives({Fixed('C', path)});
    EXPECT_EQ(Names("C:\\*.*", 0), "readme.txt \xE5XY.DAT") << "long-name slots are never found";
    EXPECT_EQ(dos::DosOpen("C:\\README.TXT", dos::kOpenRead), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound) << "a lower-case name is never opened";
    // Neither spelling opens the entry, although the search above lists it.
    EXPECT_EQ(dos::DosOpen("C:\\readme.txt", dos::kOpenRead), -1);
    // A search for the upper-case name does not match either: 18 is no more files.
    EXPECT_EQ(Names("C:\\README.TXT", 0), "18");
    // A new entry's bytes 12 to 21 are zero.
    ASSERT_EQ(Made("C:\\NEW.TXT", "n"), "ok");
    machine::Config none;
    std::string error;
    // Booting without drives gives up the image, so the host file is read only when no drive is
    // using it any more.
    ASSERT_TRUE(machine::Boot(none, &error));
    std::string bytes = ReadHostFile(path);
    // The name as it lies on the disk, padded to 11 bytes without a dot; its position is the start
    // of the 32-byte entry.
    size_t at = bytes.find("NEW     TXT");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + 12, 10), std::string(10, '\0'));
    // Byte 11 holds the attributes: the archive bit alone for a new file.
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 11]), 0x20);
}

TEST(ImageDriveTest, FreeSpaceFromTheAllocationTable) {
    TempDir temp;
    BootDrives({Fixed('C', SmallImage(temp.path() + "/F.IMG"))});
    dos::DiskFreeSpace space{};
    // Drives are numbered from A as 1, so 3 is C.
    ASSERT_EQ(dos::DosGetDiskFree(3, &space), 0);
    EXPECT_EQ(space.sectorsPerCluster, 2);
    EXPECT_EQ(space.bytesPerSector, 512);
    // On a fresh volume every cluster is free: the label takes a slot in the root directory but no
    // cluster.
    EXPECT_EQ(space.totalClusters, space.availableClusters);
    ASSERT_EQ(Made("C:\\BIG.BIN", std::string(5000, 'b')), "ok");
    dos::DiskFreeSpace after{};
    ASSERT_EQ(dos::DosGetDiskFree(3, &after), 0);
    // 5000 / 1024 is a little under 4.9, rounded up to 5. The entry itself goes into the fixed
    // root and costs nothing.
    EXPECT_EQ(after.availableClusters, space.availableClusters - 5)
        << "5000 bytes: 5 clusters of 1K";
    // Agrees with the 2 sectors per cluster reported above.
    EXPECT_EQ(dos::DosDriveAllocation(3), 2u);
}

TEST(ImageDriveTest, RefusedMappings) {
    TempDir temp;
    std::string good = SmallImage(temp.path() + "/G.IMG");
    std::string junk = temp.path() + "/JUNK.IMG";
    // A file that exists and can be read but holds no volume, so the refusal must come from its
    // contents.
    WriteHostFile(junk, std::string(4096, 'j'));
    struct Case {
        const char* what;
        std::vector<machine::DriveSpec> drives;
        const char* message;
    };
    // The image itself is good, which leaves the free space setting as the only ground for
    // refusal.
    machine::DriveSpec sized = Fixed('C', good);
    sized.freeBytes = 1000;
    std::vector<Case> cases = {
        {"no volume", {Fixed('C', junk)}, "unusable disk image"},
        {"mapped twice", {Fixed('C', good), Fixed('D', good)}, "in use"},
        {"free= on an image", {sized}, "free="},
    };
    for (const Case& k : cases) {
        machine::Config config;
        config.drives = k.drives;
        std::string error;
        EXPECT_FALSE(machine::Boot(config, &error)) << k.what;
        // Only a part of the message is compared, so the rest of the wording may change.
        EXPECT_NE(error.find(k.message), std::string::npos) << k.what << ": " << error;
    }
}

// Fails the call at once, without a retry, so each refused call raises one critical error. The
// counting is done by the machine, read through CriticalErrorCount.
int CountingHandler(const dos::CriticalErrorInfo&) {
    return dos::kCriticalFail;
}

TEST(ImageDriveTest, AReadOnlyImageIsAWriteProtectedDisk) {
    TempDir temp;
    std::string path = SmallImage(temp.path() + "/R.IMG");
    // Mapped writable first, to put KEEP.TXT on the disk; the second boot maps the same file as
    // read-only.
    BootDrives({Fixed('C', path)});
    ASSERT_EQ(Made("C:\\KEEP.TXT", "keep"), "ok");
    machine::DriveSpec protectedDisk = Fixed('C', path);
    protectedDisk.readOnly = true;
    BootDrives({protectedDisk});
    // Taken after the protected boot, so the comparison at the end covers just the calls made
    // below.
    std::string before = ReadHostFile(path);
    dos::DosSetCriticalErrorVector(CountingHandler);
    EXPECT_EQ(dos::DosCreate("C:\\NEW.TXT", 0), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrWriteProtect);
    EXPECT_EQ(dos::DosDelete("C:\\KEEP.TXT"), -1);
    // One for the create and one for the delete.
    EXPECT_EQ(machine::CriticalErrorCount(), 2);
    int h = dos::DosOpen("C:\\KEEP.TXT", dos::kOpenRead);
    // One byte more than is read and all zero, so the text is terminated for the comparison.
    char text[5] = {};
    EXPECT_EQ(dos::DosRead(h, text, 4), 4);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(dos::DosClose(h), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole images.
    EXPECT_TRUE(ReadHostFile(path) == before);
}

}  // namespace

namespace {

// One find result in mdir's form, blanks collapsed: "README TXT 3
// 1994-03-05 10:20", "SUB <DIR> 2027-01-02 5:31".
std::string AsMdir(const dos::FindData& area) {
    std::string name = area.name;
    std::string base = name;
    std::string ext;
    size_t dot = name.find('.');
    // "." and ".." keep their dots as the base name; split at the dot they would come out empty.
    if (dot != std::string::npos && name != "." && name != "..") {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    char line[96];
    // The date and time are unpacked from their bit fields: 7268 gives 14, 3, 4, so 1994-03-04.
    // Seconds are left out, and the hour has no leading zero.
    std::snprintf(
        line, sizeof line, "%s%s%s %s %04d-%02d-%02d %d:%02d", base.c_str(), ext.empty() ? "" : " ",
        ext.c_str(),
        (area.attribute & dos::kAttrDirectory) ? "<DIR>" : std::to_string(area.size).c_str(),
        1980 + (area.date >> 9), (area.date >> 5) & 15, area.date & 31, area.time >> 11,
        (area.time >> 5) & 63);
    return line;
}

std::string Collapsed(const std::string& line) {
    std::string out;
    for (char c : line) {
        // Skips a blank at the start or after another blank, so "SUB    <DIR>" becomes "SUB <DIR>"
        // and column widths do not matter. A last trailing blank is taken off after the loop.
        if (c == ' ' && (out.empty() || out.back() == ' ')) {
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The entry lines of mdir -a (after "Directory for"), collapsed, and
// mattrib's flags by name.
std::vector<std::string> MdirEntries(const std::string& img, const std::string& dir) {
    // In mtools "::" stands for the image named with -i, so "::/SUB" is a directory inside it.
    ToolRun run = RunTool("mdir -a -i " + Quote(img) + " " + Quote("::" + dir));
    std::vector<std::string> lines;
    size_t start = run.output.find("Directory for");
    start = run.output.find('\n', start) + 1;
    while (start < run.output.size()) {
        size_t end = run.output.find('\n', start);
        std::string line = Collapsed(run.output.substr(start, end - start));
        // A last line without a newline ends the loop; substr above has already cut it at the end
        // of the text.
        start = end == std::string::npos ? run.output.size() : end + 1;
        if (line.empty()) {
            continue;
        }
        // The summary line closes the list, in the singular or the plural, and is no entry.
        if (line.find(" files ") != std::string::npos || line.find(" file ") != std::string::npos) {
            break;
        }
        lines.push_back(line);  // (sizes here stay under 1,000: mdir's blanks never split them)
    }
    return lines;
}

std::vector<std::string> DosEntries(const std::string& pattern) {
    std::vector<std::string> lines;
    dos::FindData area{};
    // Hidden and system files are asked for because mdir -a shows them too. The volume bit is left
    // out, so the label is not listed.
    unsigned mask = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
    for (int r = dos::DosFindFirst(pattern.c_str(), mask, &area); r == 0;
         r = dos::DosFindNext(&area)) {
        lines.push_back(AsMdir(area));
    }
    return lines;
}

// A floppy made and filled by the tools: the machine's searches list what
// mdir -a lists, in its order, with its dates, and the attributes mattrib
// shows.
TEST(ImageDriveTools, FindAnswersAsTheToolsList) {
    REQUIRE_FAT_TOOLS();
    TempDir temp;
    std::string img = temp.path() + "/T.IMG";
    std::string i = " -i " + Quote(img) + " ";
    // The size is in blocks of 1K: 1440 makes a 1.44M floppy. -C creates the image file.
    ASSERT_EQ(RunTool("mkfs.fat -C -F 12 -n TOOLDISK " + Quote(img) + " 1440").exit, 0);
    std::string host = temp.path() + "/a.txt";
    WriteHostFile(host, "hello");
    // A fixed time on the host file, which mcopy -m carries over into the entries.
    ASSERT_EQ(RunTool("touch -d '1994-03-05 10:20:30' " + Quote(host)).exit, 0);
    for (const char* name : {"README.TXT", "HIDDEN.SYS", "RO.DAT", "NOEXT"}) {
        ASSERT_EQ(RunTool("mcopy -m" + i + Quote(host) + " ::" + name).exit, 0);
    }
    // The attributes are varied so that each of the four flags is seen both set and clear among
    // the files.
    ASSERT_EQ(RunTool("mattrib" + i + "+h +s ::HIDDEN.SYS").exit, 0);
    ASSERT_EQ(RunTool("mattrib" + i + "+r -a ::RO.DAT").exit, 0);
    ASSERT_EQ(RunTool("mmd" + i + "::SUB").exit, 0);
    ASSERT_EQ(RunTool("mcopy -m" + i + Quote(host) + " ::SUB/IN.TXT").exit, 0);
    // All answers of the tools are collected before the boot below maps the image, so the two do
    // not use it at once.
    ToolRun attrib = RunTool("mattrib" + i + "'::*'");
    std::vector<std::string> rootWant = MdirEntries(img, "/");
    std::vector<std::string> subWant = MdirEntries(img, "/SUB");
    ASSERT_EQ(rootWant.size(), 5u);  // four files and SUB; the label is not listed
    // ".", ".." and IN.TXT.
    ASSERT_EQ(subWant.size(), 3u);
    BootDrives({Fixed('C', img)});
    // Comparing the vectors checks the order as well as the lines, so the image must be listed in
    // its on-disk order.
    EXPECT_EQ(DosEntries("C:\\*.*"), rootWant);
    EXPECT_EQ(DosEntries("C:\\SUB\\*.*"), subWant);
    for (const char* name : {"README.TXT", "HIDDEN.SYS", "RO.DAT", "NOEXT"}) {
        unsigned a = 0;
        ASSERT_EQ(dos::DosGetAttributes((std::string("C:\\") + name).c_str(), &a), 0) << name;
        // Built in the order in which mattrib prints its letters, A S H R, because the two strings
        // are compared as they stand.
        std::string flags;
        flags += (a & dos::kAttrArchive) ? "A" : "";
        flags += (a & dos::kAttrSystem) ? "S" : "";
        flags += (a & dos::kAttrHidden) ? "H" : "";
        flags += (a & dos::kAttrReadOnly) ? "R" : "";
        size_t at = attrib.output.find(std::string("::/") + name);
        ASSERT_NE(at, std::string::npos) << attrib.output;
        // The flags stand between the start of the line and the path. On the first line no newline
        // comes before, and the text is taken from position 0.
        size_t begin = attrib.output.rfind('\n', at);
        std::string theirs;
        for (char c : attrib.output.substr(begin == std::string::npos ? 0 : begin + 1,
                                           at - (begin == std::string::npos ? 0 : begin + 1))) {
            if (c != ' ')
                theirs += c;
        }
        EXPECT_EQ(flags, theirs) << name;
    }
}

}  // namespace

namespace {

// Fault injection reaches image drives as it reaches directories: the call
// fails with the injected error and the image keeps what it had.
TEST(ImageDriveFaults, InjectedFaultsFailTheCallAndLeaveTheImage) {
    struct Case {
        machine::Fault kind;
        // Must return -1 when the injected fault strikes.
        std::function<int()> call;
        int error;
    };
    const std::vector<Case> cases = {
        {machine::Fault::kCreate, [] { return dos::DosCreate("C:\\NEW.TXT", 0); },
         dos::kErrAccessDenied},
        {machine::Fault::kWrite,
         [] {
             // The open and close are not of the faulted kind and go through. After the failed
             // write the close must leave the entry alone, or the image would differ.
             int h = dos::DosOpen("C:\\KEEP.TXT", dos::kOpenWrite);
             int n = dos::DosWrite(h, "xx", 2);
             (void)dos::DosClose(h);
             return n;
         },
         dos::kErrWriteFault},
        {machine::Fault::kDelete, [] { return dos::DosDelete("C:\\KEEP.TXT"); },
         dos::kErrAccessDenied},
        {machine::Fault::kRename, [] { return dos::DosRename("C:\\KEEP.TXT", "C:\\GONE.TXT"); },
         dos::kErrAccessDenied},
        {machine::Fault::kMakeDir, [] { return dos::DosMakeDir("C:\\DIR"); },
         dos::kErrAccessDenied},
    };
    for (const Case& k : cases) {
        TempDir temp;
        std::string path = SmallImage(temp.path() + "/F.IMG");
        BootDrives({Fixed('C', path)});
        // This creates and writes as well, so it has to come before the fault is set.
        ASSERT_EQ(Made("C:\\KEEP.TXT", "keep"), "ok");
        std::string before = ReadHostFile(path);
        machine::ClearFaults();  // the calls are counted from here
        machine::InjectFault(k.kind, 'C', 1, false, k.error);
        EXPECT_EQ(k.call(), -1) << machine::FaultKindName(k.kind);
        // The write case has closed its handle by now, so a successful close must not wipe out the
        // error of the write.
        EXPECT_EQ(dos::DosLastError(), k.error) << machine::FaultKindName(k.kind);
        machine::ClearFaults();
        machine::Config none;
        std::string error;
        // The machine without drives lets go of the image, so the comparison sees what really
        // stayed in the file.
        ASSERT_TRUE(machine::Boot(none, &error));
        EXPECT_TRUE(ReadHostFile(path) == before) << machine::FaultKindName(k.kind);
    }
}

// A failed close of a written file: the entry keeps the size the file had
// when it was opened, as on a directory drive.
TEST(ImageDriveFaults, AFailedCloseKeepsTheSizeAtOpen) {
    TempDir temp;
    std::string path = SmallImage(temp.path() + "/F.IMG");
    BootDrives({Fixed('C', path)});
    ASSERT_EQ(Made("C:\\KEEP.TXT", "keep"), "ok");
    int h = dos::DosOpen("C:\\KEEP.TXT", dos::kOpenReadWrite);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos::DosSeek(h, 0, dos::kSeekEnd), 4);
    // The file grows from 4 to 3004 bytes, which is three clusters of 1K instead of one.
    ASSERT_EQ(dos::DosWrite(h, std::string(3000, 'z').data(), 3000), 3000);
    machine::ClearFaults();
    // Set after the write has gone through, so only the close fails.
    machine::InjectFault(machine::Fault::kClose, 'C', 1);
    EXPECT_EQ(dos::DosClose(h), -1);
    machine::ClearFaults();
    h = dos::DosOpen("C:\\KEEP.TXT", dos::kOpenRead);
    // The directory entry still gives the old size, and the 3000 bytes are out of reach.
    EXPECT_EQ(dos::DosFileLength(h), 4);
    (void)dos::DosClose(h);
    dos::DiskFreeSpace space{};
    ASSERT_EQ(dos::DosGetDiskFree(3, &space), 0);
    // The one cluster still in use holds the first 4 bytes of KEEP.TXT; the two added by the write
    // must not stay allocated.
    EXPECT_EQ(space.availableClusters, space.totalClusters - 1)
        << "the clusters written are free again";
}

}  // namespace
