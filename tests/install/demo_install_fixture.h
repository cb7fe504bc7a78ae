// The fixture of the whole-installation tests of the demo distribution: the
// disks the build lays out (build/demo) in drive A: or copied to a hard
// disk, the demo machine's Lumen on C:, the installer's run, and the checks
// of every installed file byte for byte against the product tree, the
// hand-over files, the backups and the edited LUM.INI.
//
// Most runs are driven by a user stand-in: it answers each disk prompt by
// putting the disk the prompt names into the drive, each copy error dialog
// as the test says, and every other question with the test's next key.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "console/video_detect.h"
#include "copy/dest_dirs.h"
#include "copy/drives.h"
#include "copy/file_list.h"
#include "copy/timestamp_check.h"
#include "driver/setup_main.h"
#include "driver/setup_paths.h"
#include "driver/video_mode.h"
#include "frontends/headless_frontend.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_process.h"
#include "machine/machine.h"

namespace demo_install {

namespace fs = std::filesystem;

inline constexpr int kEnter = 0x000D;
inline constexpr int kCtrlX = 0x0018;
inline constexpr int kDown = 0x5000;

inline const fs::path kDisks = fs::path(CVSETUP_BINARY_DIR) / "demo";
inline const fs::path kProduct = fs::path(CVSETUP_SOURCE_DIR) / "examples/demo/product";
inline const fs::path kMachine = fs::path(CVSETUP_SOURCE_DIR) / "examples/machine";

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::set<std::string> TreeFiles(const fs::path& root) {
    std::set<std::string> names;
    if (!fs::exists(root)) {
        return names;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            names.insert(fs::relative(entry.path(), root).generic_string());
        }
    }
    return names;
}

// Where each product file ends up below the destination: the rows of the
// demo's filestocopy (ORDER.FRM renamed, EXTRAS\ copied straight in).
inline std::map<std::string, std::string> InstalledProduct() {
    std::map<std::string, std::string> out;  // installed path -> product path
    for (const std::string& file : TreeFiles(kProduct)) {
        std::string installed = file;
        if (file == "ORDER.FRM") {
            installed = "ORDER.TXT";
        } else if (file.rfind("EXTRAS/", 0) == 0) {
            installed = file.substr(7);
        }
        out[installed] = file;
    }
    return out;
}

// The LUM.INI the closing screen leaves: LOAD= and RUN= emptied, CR LF.
inline std::string EditedLumIni(const std::string& original) {
    std::istringstream lines(original);
    std::string line;
    std::string out;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string upper = line;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("LOAD=") != std::string::npos) {
            line = "LOAD=";
        } else if (upper.find("RUN=") != std::string::npos) {
            line = "RUN=";
        }
        out += line + "\r\n";
    }
    return out;
}

// ---- the user stand-in ----

struct Counts {
    int diskPrompts = 0;   // source disks asked for
    int destPrompts = 0;   // the destination disk asked for
    int errorDialogs = 0;  // copy error dialogs
    std::vector<std::string> errorScreens;
};

class DemoUser : public machine::Frontend {
  public:
    // keys: the answers to the questions, in order. floppy: the removable
    // drive whose prompts are answered; destDisk: the disk number in that
    // drive that holds the destination (0: none).
    DemoUser(std::vector<int> keys, char floppy = 'A', int destDisk = 0)
        : keys_(std::move(keys)), floppy_(floppy), destDisk_(destDisk) {}

    std::function<int(DemoUser&, const std::string&)> onError;  // key for a dialog
    std::function<void(DemoUser&, const std::string&)> onPoll;  // while copying
    Counts counts;
    std::vector<std::string> seen;  // every screen a key was read on

    int WaitKey() override {
        std::string screen = machine::ScreenText();
        seen.push_back(screen);
        if (screen.find("Insert a Disk") != std::string::npos ||
            screen.find("Wrong Disk") != std::string::npos ||
            screen.find("Drive Not Ready") != std::string::npos) {
            for (int disk = 1; disk <= 3; ++disk) {
                if (screen.find("Learning Lumen Disk " + std::to_string(disk)) !=
                    std::string::npos) {
                    ++counts.diskPrompts;
                    machine::InsertDisk(floppy_, disk);
                    return kEnter;
                }
            }
            // A prompt for a source file ("does not hold NAME") must name the
            // source disk that holds it, or the user cannot know which one.
            if (screen.find("does not hold") != std::string::npos &&
                screen.find("the disk for Learning Lumen") != std::string::npos) {
                ADD_FAILURE() << "a prompt for a source file names the destination disk:\n"
                              << screen;
                return -1;
            }
            if (screen.find("the disk for Learning Lumen") != std::string::npos && destDisk_ > 0) {
                ++counts.destPrompts;
                machine::InsertDisk(floppy_, destDisk_);
                return kEnter;
            }
        }
        if (screen.find("Cannot ") != std::string::npos ||
            screen.find("Read-Only File") != std::string::npos) {
            ++counts.errorDialogs;
            counts.errorScreens.push_back(screen);
            return onError ? onError(*this, screen) : kEnter;
        }
        if (next_ >= keys_.size()) {
            return -1;
        }
        return keys_[next_++];
    }

    int PollKey() override {
        if (onPoll) {
            onPoll(*this, machine::ScreenText());
        }
        return -1;
    }

    size_t KeysLeft() const { return keys_.size() - next_; }
    // The disk of the floppy drive that holds the destination from now on.
    void SetDestDisk(int disk) { destDisk_ = disk; }
    // The screen of the last key read: the closing screen of a run that
    // ended through one (the console is restored at the end).
    std::string LastScreen() const { return seen.empty() ? std::string() : seen.back(); }

  private:
    std::vector<int> keys_;
    size_t next_ = 0;
    char floppy_;
    int destDisk_;
};

// The user of a same-drive install without a disk for Learning Lumen: at
// Disk Not Ready the first time "Format the disk in the drive" (the second
// item), Enter after; at the first request for the destination disk the
// drive is emptied while it holds only the three distribution disks, and the
// disk FORMAT added is taken for the destination once there is one.
class FormattingUser : public DemoUser {
  public:
    using DemoUser::DemoUser;
    int WaitKey() override {
        std::string text = machine::ScreenText();
        if (text.find("Disk Not Ready") != std::string::npos) {
            ++notReady;
            return notReady == 1 ? kDown : kEnter;
        }
        if (text.find("Please insert the disk for Learning Lumen") != std::string::npos &&
            formatted == 0) {
            if (machine::DiskCount('A') == 3) {
                machine::InsertDisk('A', 0);  // no disk at hand: the drive is empty
                return kEnter;
            }
            formatted = machine::DiskCount('A');
            SetDestDisk(formatted);
        }
        return DemoUser::WaitKey();
    }
    int notReady = 0;
    int formatted = 0;
};

// ---- the machine ----

class DemoInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kDisks / "DISK3"))
            << kDisks << " holds no demo disks (build the demo_disks target)";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(CVSETUP_BINARY_DIR) / "install-scratch" / info->name();
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        lumIni = ReadFile(root / "c/LUMEN/LUM.INI");
        deskmgrIni = ReadFile(root / "c/LUMEN/DESKMGR.INI");
        fs::create_directories(root / "a");
        for (int disk = 1; disk <= 3; ++disk) {
            std::string name = "DISK" + std::to_string(disk);
            fs::copy(kDisks / name, root / "a" / name, fs::copy_options::recursive);
        }
        config.startPath = std::string("A:\\SETUP.EXE");
        // The program checks the built installer's image, as it would its own.
        config.programImage = std::string(CVSETUP_BINARY_DIR) + "/cvsetup";
        config.environment = {{"PATH", "C:\\DOS;C:\\LUMEN"}, {"COMSPEC", "C:\\COMMAND.COM"}};
    }

    void TearDown() override { machine::ClearFaults(); }

    void MapFloppy(std::vector<std::string> extraDisks = {}) {
        machine::DriveSpec a;
        a.letter = 'A';
        a.kind = machine::DriveKind::kRemovable;
        for (int disk = 1; disk <= 3; ++disk) {
            a.disks.push_back((root / "a" / ("DISK" + std::to_string(disk))).string());
        }
        for (const std::string& extra : extraDisks) {
            fs::create_directories(root / extra);
            a.disks.push_back((root / extra).string());
        }
        config.drives.push_back(a);
    }

    // A: the three disks (disk 1 in), C: the demo machine.
    void MapDemo() {
        MapFloppy();
        MapFixed('C', root / "c");
    }

    void MapFixed(char letter, const fs::path& dir, long long freeBytes = -1) {
        fs::create_directories(dir);
        machine::DriveSpec d;
        d.letter = letter;
        d.kind = machine::DriveKind::kFixed;
        d.disks = {dir.string()};
        d.freeBytes = freeBytes;
        config.drives.push_back(d);
    }

    // Boots and runs the whole installer; the exit code.
    int Install(machine::Frontend* user, const std::function<void()>& beforeRun = {}) {
        std::string error;
        if (!machine::Boot(config, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        if (beforeRun) {
            beforeRun();
        }
        int code = machine::Run(SetupMain, user);
        screen = machine::ScreenText();
        return code;
    }

    // Every product file where the demo's rows put it, byte for byte, the
    // help program and its help file beside them and the hand-over files:
    // nothing more, nothing less.
    void ExpectInstalled(const fs::path& dest, const std::string& dosDest,
                         const std::string& lumen = "C:\\LUMEN") {
        SCOPED_TRACE(dest.string());
        ASSERT_TRUE(fs::is_directory(dest)) << "nothing installed";
        std::set<std::string> expected = {"LLUMHELP.EXE", "LUMHELP.HLP", "SETUP.SUB",
                                          "LEARN.BAT",    "SU2.BAT",     "SU3.BAT"};
        for (const auto& [installed, source] : InstalledProduct()) {
            expected.insert(installed);
            EXPECT_TRUE(ReadFile(dest / installed) == ReadFile(kProduct / source))
                << installed << " differs from the product's " << source;
        }
        EXPECT_EQ(TreeFiles(dest), expected);
        EXPECT_TRUE(ReadFile(dest / "LUMHELP.HLP") == ReadFile(kMachine / "LUMEN/LUMHELP.HLP"));
        EXPECT_EQ(fs::file_size(dest / "LLUMHELP.EXE"),
                  fs::file_size(kMachine / "LUMEN/LUMHELP.EXE"));

        const std::string d = dosDest;  // without its trailing backslash
        EXPECT_EQ(ReadFile(dest / "LEARN.BAT"),
                  "ECHO OFF\r\nCLS\r\nECHO Loading Learning Lumen...\r\n" + lumen + "\\LUM.COM " +
                      d + "\\LLUM.EXE /DOSSTART\r\n");
        EXPECT_EQ(ReadFile(dest / "SU2.BAT"), "ECHO OFF\r\nCLS\r\n" + lumen + "\\LUM.COM " + d +
                                                  "\\LSET.EXE SETUP.SUB\r\nDEL " + d +
                                                  "\\LSET.EXE\r\n" + d.substr(0, 2) + "\r\nCHDIR " +
                                                  d.substr(2) + "\r\nSU3.BAT\r\n");
        EXPECT_EQ(ReadFile(dest / "SU3.BAT"), "DEL " + d + "\\SU2.BAT\r\n");
        // The demo's help program takes the patch: the copy is its own program.
        EXPECT_EQ(ReadFile(dest / "SETUP.SUB"),
                  d + "\r\n" + lumen + "\r\n" + d + "\\LLUMHELP.EXE\r\nLLUMHELP.EXE\r\n\r\nC:\r\n");
    }

    // The backups and the edited LUM.INI of a completed installation.
    void ExpectLumenHandedOver() {
        EXPECT_EQ(ReadFile(root / "c/LUMEN/LUM.BAK"), lumIni);
        EXPECT_EQ(ReadFile(root / "c/LUMEN/DESKMGR.BAK"), deskmgrIni);
        EXPECT_EQ(ReadFile(root / "c/LUMEN/LUM.INI"), EditedLumIni(lumIni));
        EXPECT_EQ(ReadFile(root / "c/LUMEN/DESKMGR.INI"), deskmgrIni);
        EXPECT_FALSE(fs::exists(root / "c/LUMEN/CVSETUP.TMP"));
    }

    // Lumen as the demo machine has it: nothing changed, nothing added.
    void ExpectLumenUntouched() {
        EXPECT_EQ(TreeFiles(root / "c/LUMEN"), TreeFiles(kMachine / "LUMEN"));
        EXPECT_EQ(ReadFile(root / "c/LUMEN/LUM.INI"), lumIni);
    }

    fs::path root;
    machine::Config config;
    std::string lumIni;
    std::string deskmgrIni;
    std::string screen;
};

// welcome, inlumen, lumconfirm (Lumen found on the PATH), directory, and
// Enter on the closing screen lumen.

}  // namespace demo_install
