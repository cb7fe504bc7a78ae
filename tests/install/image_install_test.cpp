// Whole installations with disk images, checked by independent tools: the
// demo's disks put on floppy images by mkfs.fat and mcopy install the
// product byte for byte; an installation onto a FAT16 hard-disk image and
// onto a small FAT12 partition holding Lumen, and one onto a floppy image
// that FORMAT made, each leave images that fsck.fat -n finds sound and from
// which mcopy reads back every installed file.
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "../support/fat_tools.h"
#include "demo_install_fixture.h"
#include "machine/fat_entries.h"
#include "machine/fat_image_file.h"
#include "machine/fat_volume.h"

namespace demo_install {
namespace {

using dos_test::Quote;
using dos_test::RunTool;
using dos_test::ToolRun;

const std::vector<int> kAcceptAll = {kEnter, kEnter, kEnter, kEnter, kEnter};

class ImageInstall : public DemoInstall {
  protected:
    void SetUp() override {
        REQUIRE_FAT_TOOLS();
        DemoInstall::SetUp();
    }
    // A floppy image of kilobytes KB holding what dir holds, dates kept.
    std::string FloppyOf(const fs::path& dir, const std::string& name, const char* label,
                         int kilobytes = 1440) {
        std::string img = (root / name).string();
        EXPECT_EQ(RunTool("mkfs.fat -C -F 12 -n " + std::string(label) + " " + Quote(img) + " " +
                          std::to_string(kilobytes))
                      .exit,
                  0);
        EXPECT_EQ(
            RunTool("cd " + Quote(dir.string()) + " && mcopy -s -m -i " + Quote(img) + " * ::")
                .exit,
            0);
        return img;
    }
    // A 32 MB FAT16 image at img holding what the directory C: holds, dates kept.
    void MakeHardDiskImage(const std::string& img) {
        ASSERT_EQ(RunTool("mkfs.fat -C -F 16 " + Quote(img) + " 32768").exit, 0);
        ASSERT_EQ(RunTool("cd " + Quote((root / "c").string()) + " && mcopy -s -m -i " +
                          Quote(img) + " * ::")
                      .exit,
                  0);
    }
    void MapImages(char letter, std::vector<std::string> images, machine::DriveKind kind) {
        machine::DriveSpec d;
        d.letter = letter;
        d.kind = kind;
        d.disks = std::move(images);
        config.drives.push_back(d);
    }
    // Lets go of every image (a machine without drives).
    void Release() {
        machine::Config none;
        std::string error;
        ASSERT_TRUE(machine::Boot(none, &error)) << error;
    }
    // Replaces root/c by what the image (at offset) holds, read by mcopy.
    void ExtractC(const std::string& img, const std::string& at = "") {
        fs::remove_all(root / "c");
        fs::create_directories(root / "c");
        ToolRun copy = RunTool("mcopy -s -n -m -i " + Quote(img + at) + " ::* " +
                               Quote((root / "c").string()));
        EXPECT_EQ(copy.exit, 0) << copy.output;
    }
    void ExpectSound(const std::string& img) {
        ToolRun fsck = RunTool("fsck.fat -n " + Quote(img));
        EXPECT_EQ(fsck.exit, 0) << img << "\n" << fsck.output;
    }
};

TEST_F(ImageInstall, FromToolMadeFloppiesTheProductByteForByte) {
    std::vector<std::string> disks;
    for (int disk = 1; disk <= 3; ++disk) {
        std::string n = std::to_string(disk);
        disks.push_back(
            FloppyOf(root / "a" / ("DISK" + n), "DISK" + n + ".IMG", ("LL" + n).c_str()));
    }
    MapImages('A', disks, machine::DriveKind::kRemovable);
    MapFixed('C', root / "c");
    DemoUser user(kAcceptAll);
    ASSERT_EQ(Install(&user), 1) << screen;
    EXPECT_EQ(user.counts.diskPrompts, 2);
    EXPECT_EQ(user.counts.errorDialogs, 0);
    ExpectInstalled(root / "c/LEARN", "C:\\LEARN");
    ExpectLumenHandedOver();
}

TEST_F(ImageInstall, OntoAFat16HardDiskImage) {
    std::string img = (root / "HDD.IMG").string();
    ASSERT_NO_FATAL_FAILURE(MakeHardDiskImage(img));
    MapFloppy();
    MapImages('C', {img}, machine::DriveKind::kFixed);
    DemoUser user(kAcceptAll);
    ASSERT_EQ(Install(&user), 1) << screen;
    std::string journal = machine::JournalText();
    EXPECT_NE(journal.find("written C:\\LEARN\\README.TXT: "), std::string::npos) << journal;
    EXPECT_NE(journal.find("(image " + img + ")"), std::string::npos) << journal;
    Release();
    ExpectSound(img);
    EXPECT_FALSE(fs::exists(img + ".redo"));
    ExtractC(img);
    ExpectInstalled(root / "c/LEARN", "C:\\LEARN");
    ExpectLumenHandedOver();
}

TEST_F(ImageInstall, OntoASmallFat12Partition) {
    // A hard disk of 12 MB whose first partition (type 01, from sector 2048)
    // holds a FAT12 volume of 8 MB with 4K clusters.
    std::string img = (root / "SMALL.IMG").string();
    ASSERT_EQ(RunTool("truncate -s 12M " + Quote(img)).exit, 0);
    ASSERT_EQ(RunTool("mkfs.fat -F 12 -s 8 --offset 2048 " + Quote(img) + " 8192").exit, 0);
    {
        std::string mbr(512, '\0');
        const unsigned char entry[16] = {0x80, 0,    0, 0, 0x01, 0,    0, 0,
                                         0x00, 0x08, 0, 0, 0x00, 0x40, 0, 0};
        std::memcpy(mbr.data() + 446, entry, 16);
        mbr[510] = '\x55';
        mbr[511] = '\xAA';
        std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
        f.write(mbr.data(), 512);
    }
    const std::string at = "@@1M";
    ASSERT_EQ(RunTool("cd " + Quote((root / "c").string()) + " && mcopy -s -m -i " +
                      Quote(img + at) + " * ::")
                  .exit,
              0);
    MapFloppy();
    MapImages('C', {img}, machine::DriveKind::kFixed);
    DemoUser user(kAcceptAll);
    ASSERT_EQ(Install(&user), 1) << screen;
    Release();
    std::string part = (root / "PART.IMG").string();
    ASSERT_EQ(
        RunTool("dd if=" + Quote(img) + " of=" + Quote(part) + " bs=1M skip=1 count=8 status=none")
            .exit,
        0);
    ExpectSound(part);
    ExtractC(img, at);
    ExpectInstalled(root / "c/LEARN", "C:\\LEARN");
    ExpectLumenHandedOver();
}

// The same-drive install onto a floppy image that FORMAT puts in: a new
// blank image beside the first, of its geometry, named in the journal. The
// images are 4 MB removable disks, so that the 3 MB the installation asks
// for are free on them.
TEST_F(ImageInstall, OntoAFloppyImageThatFormatMade) {
    std::vector<std::string> disks;
    for (int disk = 1; disk <= 3; ++disk) {
        std::string n = std::to_string(disk);
        disks.push_back(
            FloppyOf(root / "a" / ("DISK" + n), "DISK" + n + ".IMG", ("LL" + n).c_str(), 4096));
    }
    MapImages('A', disks, machine::DriveKind::kRemovable);
    MapFixed('C', root / "c");
    std::vector<int> keys = {kEnter, kEnter, kEnter};
    for (char ch : std::string("A:\\LEARN")) keys.push_back(static_cast<unsigned char>(ch));
    keys.push_back(kEnter);
    keys.push_back(kEnter);
    FormattingUser user(keys, 'A', 0);
    ASSERT_EQ(Install(&user), 1) << user.LastScreen();
    ASSERT_EQ(machine::DiskCount('A'), 4);
    std::string made = machine::DriveHostDirectory('A');
    EXPECT_EQ(fs::path(made).filename(), "DISK1-2.IMG");
    std::string journal = machine::JournalText();
    EXPECT_NE(journal.find("formatted A:\\: new disk 4 (image " + made + ")"), std::string::npos)
        << journal;
    Release();
    ExpectSound(made);
    for (const std::string& disk : disks) {
        ExpectSound(disk);
    }
    fs::path out = root / "out";
    fs::create_directories(out);
    ASSERT_EQ(RunTool("mcopy -s -n -m -i " + Quote(made) + " ::LEARN " + Quote(out.string())).exit,
              0);
    ExpectInstalled(out / "LEARN", "A:\\LEARN");
    ExpectLumenHandedOver();
}

}  // namespace
}  // namespace demo_install

namespace demo_install {
namespace {

// cvsetup --demo --images: the whole demo, headless, from the build's disk
// images in A:.
TEST(DemoImages, TheDemoRunsFromImageDisks) {
    fs::path images = fs::path(CVSETUP_BINARY_DIR) / "demo-images";
    ASSERT_TRUE(fs::exists(images / "DISK3.IMG")) << "build the demo_disks target";
    fs::path scratch = fs::path(CVSETUP_BINARY_DIR) / "install-scratch" / "DemoImages";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::ofstream(scratch / "keys")
        << "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER\n"
           "ENTER ENTER\n";
    std::string command =
        "'" + std::string(CVSETUP_BINARY_DIR) + "/cvsetup' --demo --images --quiet --keys '" +
        (scratch / "keys").string() + "' > '" + (scratch / "out").string() + "' 2>&1";
    int status = std::system(command.c_str());
    std::string out = ReadFile(scratch / "out");
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("written C:\\LEARN\\README.TXT: "), std::string::npos) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

}  // namespace
}  // namespace demo_install

namespace demo_install {
namespace {

using machine::fat::DirEntry;

// Damaged source disks: disk 2 of the tool-made images damaged in one way
// each. A damaged image is mounted write-protected; what can be read is
// read, a file that cannot be read ends in the copy error dialog (left
// with Ctrl+X), and the run ends with an exit code: never a hang. An image
// whose parameter block cannot be right is refused before the run. The
// image file is unchanged afterwards.
TEST_F(ImageInstall, DamagedSourceDisksEndInADialogOrAnExitCode) {
    struct Case {
        const char* name;
        std::function<void(machine::fat::Volume&, DirEntry& lessons, DirEntry& first,
                           DirEntry& second)>
            damage;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"loop",
         [](machine::fat::Volume& v, DirEntry&, DirEntry& first, DirEntry&) {
             v.SetEntry(first.Cluster(), first.Cluster());
         },
         false},
        {"out of range",
         [](machine::fat::Volume& v, DirEntry&, DirEntry& first, DirEntry&) {
             v.SetEntry(first.Cluster(), v.Geo().clusterCount + 10);
         },
         false},
        {"cross-link",
         [](machine::fat::Volume& v, DirEntry&, DirEntry& first, DirEntry& second) {
             second.SetCluster(first.Cluster());
             v.WriteEntry(second);
         },
         false},
        {"self-containing directory",
         [](machine::fat::Volume& v, DirEntry& lessons, DirEntry&, DirEntry&) {
             DirEntry self;
             ASSERT_EQ(
                 machine::fat::CreateEntry(v, lessons.Cluster(), "SELF       ", 0x10, 0, 0, &self),
                 machine::fat::FatError::kNone);
             self.SetCluster(lessons.Cluster());
             v.WriteEntry(self);
         },
         false},
        {"truncated file",
         [](machine::fat::Volume& v, DirEntry&, DirEntry& first, DirEntry&) {
             first.SetSize(first.Size() + 100000);
             v.WriteEntry(first);
         },
         false},
        {"absurd parameter block",
         [](machine::fat::Volume& v, DirEntry&, DirEntry&, DirEntry&) {
             uint8_t three = 3;  // sectors per cluster
             ASSERT_TRUE(v.Image().Write(13, &three, 1));
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(root / "c");
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        config.drives.clear();
        std::vector<std::string> disks;
        for (int disk = 1; disk <= 3; ++disk) {
            std::string n = std::to_string(disk);
            fs::remove(root / ("DISK" + n + ".IMG"));
            disks.push_back(
                FloppyOf(root / "a" / ("DISK" + n), "DISK" + n + ".IMG", ("LL" + n).c_str()));
        }
        {
            auto file = std::make_unique<machine::fat::ImageFile>();
            std::string why;
            ASSERT_TRUE(file->Open(disks[1], false, &why)) << why;
            machine::fat::Volume v;
            ASSERT_TRUE(v.Mount(std::move(file), &why)) << why;
            DirEntry lessons;
            DirEntry first;
            DirEntry second;
            ASSERT_TRUE(v.Lookup(0, "LESSONS    ", &lessons));
            ASSERT_TRUE(v.Lookup(lessons.Cluster(), "LESSON1 DA$", &first));
            ASSERT_TRUE(v.Lookup(lessons.Cluster(), "LESSON2 DA$", &second));
            k.damage(v, lessons, first, second);
            ASSERT_TRUE(v.Commit());
        }
        std::string before = ReadFile(disks[1]);
        MapImages('A', disks, machine::DriveKind::kRemovable);
        MapFixed('C', root / "c");
        std::string error;
        if (k.refused) {
            EXPECT_FALSE(machine::Boot(config, &error));
            EXPECT_NE(error.find("parameter block"), std::string::npos) << error;
            continue;
        }
        DemoUser user({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
        user.onError = [](DemoUser&, const std::string&) { return kCtrlX; };
        int code = Install(&user);
        // A directory that contains itself harms no file: the installation
        // reads everything; every other case meets a file it cannot read.
        bool harmless = std::string(k.name) == "self-containing directory";
        EXPECT_EQ(code, harmless ? 1 : 2) << user.LastScreen();
        EXPECT_EQ(user.counts.errorDialogs, harmless ? 0 : 1);
        for (const std::string& dialog : user.counts.errorScreens) {
            EXPECT_NE(dialog.find("Cannot Read a File"), std::string::npos) << dialog;
        }
        Release();
        EXPECT_TRUE(ReadFile(disks[1]) == before) << "the damaged image is unchanged";
    }
}

}  // namespace
}  // namespace demo_install

namespace demo_install {
namespace {

// --rollback=always over a hard-disk image: the undo puts the image back
// byte for byte, the redo log gone.
TEST_F(ImageInstall, RollbackPutsTheImageBack) {
    std::string img = (root / "HDD.IMG").string();
    ASSERT_NO_FATAL_FAILURE(MakeHardDiskImage(img));
    std::string before = ReadFile(img);
    std::ofstream(root / "keys")
        << "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER ENTER\n";
    std::string disks;
    for (int disk = 1; disk <= 3; ++disk) {
        disks += (disk > 1 ? "," : "") + (root / "a" / ("DISK" + std::to_string(disk))).string();
    }
    std::string command = Quote(std::string(CVSETUP_BINARY_DIR) + "/cvsetup") +
                          " --drive A:=" + Quote(disks) + " --drive C:=" + Quote(img + ",fixed") +
                          " --env 'PATH=C:\\DOS;C:\\LUMEN' --env 'COMSPEC=C:\\COMMAND.COM'" +
                          " --rollback=always --rollback-dir " + Quote((root / "rb").string()) +
                          " --quiet --keys " + Quote((root / "keys").string());
    ToolRun run = RunTool(command);
    EXPECT_EQ(run.exit, 1) << run.output;
    EXPECT_TRUE(ReadFile(img) == before) << "the image is as it was";
    EXPECT_FALSE(fs::exists(img + ".redo"));
}

}  // namespace
}  // namespace demo_install
