// The demo's file list alone, as the flow runs it after the destination
// question: the disks the build lays out in A:, the product tree installed
// onto C:\LEARN\ byte for byte, disks 2 and 3 asked for once each.
#include "demo_install_fixture.h"

namespace demo_install {
namespace {

// The installer's start-up up to the script and the disk-path table, then
// the demo's file list alone onto C:\LEARN\, as the flow runs it after the
// destination question.
// The destination the next run copies to.
const char* DemoDest = "C:\\LEARN\\";

void CopyDemoFileList() {
    ResetProgramData();
    SetTimeStampCheck(true);
    SetAllForegrounds(7);
    SetAllBackgrounds(1);
    DetectVideo();
    SaveVideoMode();
    InstallCriticalErrorHandler();
    TakeStartDirectory();
    ScanDrives(true);
    IgnoreBreak();
    InitScreen();
    EnterStartDirectory();
    LoadSetupInf();
    BuildDiskPathTable();
    SetDestPath(DemoDest);
    PrepareDestination(DestPath);
    InfListRow** rows = FlattenList(Lists[1]);
    CopyFileList(rows);
    dos::NearFree(rows);
    dos::DosExit(0);
}

TEST_F(DemoInstall, FileListOfTheDemoInstallsTheProductTree) {
    MapDemo();
    DemoDest = "C:\\LEARN\\";
    DemoUser user({});
    std::string error;
    ASSERT_TRUE(machine::Boot(config, &error)) << error;
    ASSERT_EQ(machine::Run(CopyDemoFileList, &user), 0) << machine::ScreenText();
    EXPECT_EQ(user.counts.diskPrompts, 2);
    EXPECT_EQ(user.counts.errorDialogs, 0);
    std::set<std::string> expected;
    for (const auto& [installed, source] : InstalledProduct()) {
        expected.insert(installed);
        EXPECT_TRUE(ReadFile(root / "c/LEARN" / installed) == ReadFile(kProduct / source))
            << installed << " differs from the product's " << source;
    }
    EXPECT_EQ(TreeFiles(root / "c/LEARN"), expected);
}

TEST_F(DemoInstall, SameDriveFileListSwapsTheDisksForEveryFile) {
    // A fourth, blank disk in A: receives the product.
    MapFloppy({"dest"});
    MapFixed('C', root / "c");
    DemoDest = "A:\\LEARN\\";
    DemoUser user({}, 'A', 4);
    std::string error;
    ASSERT_TRUE(machine::Boot(config, &error)) << error;
    ASSERT_EQ(machine::Run(CopyDemoFileList, &user), 0)
        << machine::ScreenText() << "prompts " << user.counts.diskPrompts << "/"
        << user.counts.destPrompts << " peak " << machine::PeakMemory() << " in use "
        << machine::MemoryInUse() << "\nlast:\n"
        << (user.seen.empty() ? "" : user.seen.back());
    const size_t files = InstalledProduct().size();
    EXPECT_GE(user.counts.destPrompts, static_cast<int>(files));
    EXPECT_GE(user.counts.diskPrompts, static_cast<int>(files));
    EXPECT_EQ(user.counts.errorDialogs, 0);
    std::set<std::string> expected;
    for (const auto& [installed, source] : InstalledProduct()) {
        expected.insert("LEARN/" + installed);
        EXPECT_TRUE(ReadFile(root / "dest/LEARN" / installed) == ReadFile(kProduct / source))
            << installed << " differs from the product's " << source;
    }
    EXPECT_EQ(TreeFiles(root / "dest"), expected);
    for (int disk = 1; disk <= 3; ++disk) {
        std::string name = "DISK" + std::to_string(disk);
        EXPECT_EQ(TreeFiles(root / "a" / name), TreeFiles(kDisks / name)) << name;
    }
}

}  // namespace
}  // namespace demo_install
