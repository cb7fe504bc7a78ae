// The demo's file list alone, as the flow runs it after the destination
// question: the disks the build lays out in A:, the product tree installed
// onto C:\LEARN\ byte for byte, disks 2 and 3 asked for once each.
#include "demo_install_fixture.h"

namespace demo_install {
namespace {

// The installer's start-up up to the script and the disk-path table, then
// the demo's file list alone onto C:\LEARN\, as the flow runs it after the
// destination question.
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
    SetDestPath("C:\\LEARN\\");
    PrepareDestination(DestPath);
    InfListRow** rows = FlattenList(Lists[1]);
    CopyFileList(rows);
    dos::NearFree(rows);
    dos::DosExit(0);
}

TEST_F(DemoInstall, FileListOfTheDemoInstallsTheProductTree) {
    MapDemo();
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

}  // namespace
}  // namespace demo_install
