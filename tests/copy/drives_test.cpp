// ScanDrives on machines with removable, fixed and remote drives.
#include "copy/drives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/test_scratch.h"
#include "machine/dos_process.h"
#include "machine/machine.h"

namespace {

// The directory lives under the build tree. create_directories accepts one that already exists, so
// the cases can all ask for C0 again.
std::string Scratch(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CVSETUP_BINARY_DIR) / "drives-scratch" /
                                script_run::TestScratchName(name);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Each disk gets its own host directory, named by letter and index: two disks in A would be A0 and
// A1.
machine::DriveSpec Drive(char letter, machine::DriveKind kind, int disks = 1) {
    machine::DriveSpec mapping;
    mapping.letter = letter;
    mapping.kind = kind;
    for (int i = 0; i < disks; i++) {
        mapping.disks.push_back(Scratch(std::string(1, letter) + std::to_string(i)));
    }
    return mapping;
}

// machine::Run takes an entry without arguments, so the flag for ScanDrives travels through this
// variable and must be set before Run.
bool ExcludeRemote;

// The code given to DosExit is what machine::Run hands back, so the test sees 0 when the scan came
// to its end.
void ScanEntry() {
    ScanDrives(ExcludeRemote);
    dos::DosExit(0);
}

struct ScanCase {
    const char* name;
    std::vector<machine::DriveSpec> drives;
    // The number of floppy devices is set apart from the drive letters; remote_excluded has one
    // device and no A: at all.
    int floppies;
    bool excludeRemote;
    // Expected letters stand in alphabetical order, not in the order of configuration: fixed_z
    // lists Z before C and expects "CZ".
    const char* removable;
    const char* fixed;
};

TEST(ScanDrives, Classification) {
    using machine::DriveKind;
    const ScanCase cases[] = {
        // One floppy device: B is the inactive letter of the same device.
        {"one_floppy",
         {Drive('A', DriveKind::kRemovable), Drive('C', DriveKind::kFixed)},
         1,
         true,
         "A",
         "C"},
        {"two_floppies",
         {Drive('A', DriveKind::kRemovable), Drive('B', DriveKind::kRemovable),
          Drive('C', DriveKind::kFixed)},
         2,
         true,
         "AB",
         "C"},
        {"remote_excluded",
         {Drive('C', DriveKind::kFixed), Drive('F', DriveKind::kRemote),
          Drive('D', DriveKind::kFixed)},
         1,
         true,
         "",
         "CD"},
        {"remote_kept",
         {Drive('C', DriveKind::kFixed), Drive('F', DriveKind::kRemote)},
         1,
         false,
         "",
         "CF"},
        {"no_drives_but_a", {Drive('A', DriveKind::kRemovable)}, 1, true, "A", ""},
        {"fixed_z",
         {Drive('Z', DriveKind::kFixed), Drive('C', DriveKind::kFixed)},
         1,
         true,
         "",
         "CZ"},
    };
    for (const auto& c : cases) {
        machine::Config config;
        config.drives = c.drives;
        config.floppies = c.floppies;
        // The program starts from the first drive listed, so every case needs at least one;
        // fixed_z starts as Z:\SETUP.EXE.
        config.startPath = std::string(1, c.drives[0].letter) + ":\\SETUP.EXE";
        std::string error;
        // A failed boot ends the whole test, since the drive tables would then say nothing about
        // this case.
        ASSERT_TRUE(machine::Boot(config, &error)) << c.name << ": " << error;
        ExcludeRemote = c.excludeRemote;
        EXPECT_EQ(machine::Run(ScanEntry), 0) << c.name;
        EXPECT_STREQ(RemovableDrives.letters, c.removable) << c.name;
        // The count must agree with the letters, so "AB" demands 2.
        EXPECT_EQ(RemovableDrives.count, static_cast<int>(std::strlen(c.removable))) << c.name;
        EXPECT_STREQ(FixedDrives.letters, c.fixed) << c.name;
        EXPECT_EQ(FixedDrives.count, static_cast<int>(std::strlen(c.fixed))) << c.name;
    }
}

}  // namespace
