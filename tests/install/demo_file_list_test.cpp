// The demo's file list alone, as the flow runs it after the destination
// question: the disks the build lays out in A:, the product tree installed
// onto C:\LEARN\ byte for byte, disks 2 and 3 asked for once each.
#include <cstdlib>

#include "demo_install_fixture.h"
#include "driver/start_up.h"

namespace demo_install {
namespace {

// The installer's start-up up to the script and the disk-path table, then
// the demo's file list alone onto C:\LEARN\, as the flow runs it after the
// destination question.
// The destination the next run copies to.
const char* DemoDest = "C:\\LEARN\\";

void CopyDemoFileList() {
    StartUp(StartUpStep::kDiskPathTable);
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

// The demo laid out with other choices of cvpack layout: every packed file
// in KWAJ containers, or every file plain. The installer gets the same tree.
TEST_F(DemoInstall, OtherLayoutsOfTheDemoInstallTheSameTree) {
    const std::string kCvpack = std::string(CVSETUP_BINARY_DIR) + "/cvpack";
    const char* layouts[] = {"--kwaj", "--plain '*.*'", "--disk-size 1.44m"};
    for (const char* options : layouts) {
        SCOPED_TRACE(options);
        fs::remove_all(root / "a");
        fs::remove_all(root / "c");
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        const std::string command =
            "'" + kCvpack + "' layout '" + (kProduct.parent_path() / "SETUP.INF").string() + "' '" +
            kProduct.string() + "' '" + (root / "a").string() + "' " + options + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        config.drives.clear();
        MapDemo();
        DemoDest = "C:\\LEARN\\";
        DemoUser user({});
        std::string error;
        ASSERT_TRUE(machine::Boot(config, &error)) << error;
        ASSERT_EQ(machine::Run(CopyDemoFileList, &user), 0) << machine::ScreenText();
        EXPECT_EQ(user.counts.diskPrompts, 2);
        std::set<std::string> expected;
        for (const auto& [installed, source] : InstalledProduct()) {
            expected.insert(installed);
            EXPECT_TRUE(ReadFile(root / "c/LEARN" / installed) == ReadFile(kProduct / source))
                << installed << " differs from the product's " << source;
        }
        EXPECT_EQ(TreeFiles(root / "c/LEARN"), expected);
    }
}

}  // namespace
}  // namespace demo_install
