// Whole installations of the demo distribution, headless: the disks the
// build lays out (build/demo) in drive A: or copied to a hard disk, the demo
// machine's Lumen on C:, the installer run from its start to its exit code.
// Each run checks every installed file byte for byte against the product
// tree, the hand-over files, the backups and the edited LUM.INI.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "demo_install_fixture.h"

namespace demo_install {
namespace {

const std::vector<int> kAcceptAll = {kEnter, kEnter, kEnter, kEnter, kEnter};

TEST_F(DemoInstall, FloppyInstallWithDiskChanges) {
    MapDemo();
    DemoUser user(kAcceptAll);
    ASSERT_EQ(Install(&user), 1) << screen;
    // Disk 1 is in at the start; disks 2 and 3 are asked for once each.
    EXPECT_EQ(user.counts.diskPrompts, 2);
    EXPECT_EQ(user.counts.errorDialogs, 0);
    EXPECT_EQ(user.KeysLeft(), 0u);
    ExpectInstalled(root / "c/LEARN", "C:\\LEARN");
    ExpectLumenHandedOver();
}

TEST_F(DemoInstall, HardDiskInstallThroughNetsetupAsksForNoDisk) {
    // The three disks copied side by side onto C:, Setup started in DISK1:
    // the netsetup list leads to DISK2 and DISK3.
    fs::create_directories(root / "c/LLDIST");
    for (int disk = 1; disk <= 3; ++disk) {
        std::string name = "DISK" + std::to_string(disk);
        fs::copy(root / "a" / name, root / "c/LLDIST" / name, fs::copy_options::recursive);
    }
    MapFixed('C', root / "c");
    config.startPath = std::string("C:\\LLDIST\\DISK1\\SETUP.EXE");
    DemoUser user(kAcceptAll);
    ASSERT_EQ(Install(&user), 1) << screen;
    EXPECT_EQ(user.counts.diskPrompts, 0);
    EXPECT_EQ(machine::BeepCount(), 0) << "no prompt, no beep";
    for (const std::string& seen : user.seen) {
        EXPECT_EQ(seen.find("Where Are the Files"), std::string::npos) << seen;
    }
    ExpectInstalled(root / "c/LEARN", "C:\\LEARN");
    ExpectLumenHandedOver();
}

TEST_F(DemoInstall, SameDriveInstallToAFloppySwapsTheDisks) {
    // A fourth, blank disk in A: receives the installation.
    MapFloppy({"dest"});
    MapFixed('C', root / "c");
    std::vector<int> keys = {kEnter, kEnter, kEnter};
    for (char c : std::string("A:\\LEARN")) keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(kEnter);  // the destination question
    keys.push_back(kEnter);  // lumen
    DemoUser user(keys, 'A', 4);
    ASSERT_EQ(Install(&user), 1) << screen;
    // Every file costs a source and a destination disk at least.
    EXPECT_GE(user.counts.destPrompts, static_cast<int>(InstalledProduct().size()));
    EXPECT_GE(user.counts.diskPrompts, static_cast<int>(InstalledProduct().size()));
    EXPECT_EQ(user.counts.errorDialogs, 0);
    ExpectInstalled(root / "dest/LEARN", "A:\\LEARN");
    ExpectLumenHandedOver();
    // The source disks are as the build laid them out.
    for (int disk = 1; disk <= 3; ++disk) {
        std::string name = "DISK" + std::to_string(disk);
        EXPECT_EQ(TreeFiles(root / "a" / name), TreeFiles(kDisks / name)) << name;
    }
}

// The same-drive install without a disk for Learning Lumen: the drive is
// empty when the destination disk is asked for, Disk Not Ready offers to
// format, and C:\DOS\FORMAT.COM puts a new blank disk into A:, which then
// receives the installation.
TEST_F(DemoInstall, SameDriveInstallFormatsADestinationDisk) {
    MapFloppy();
    MapFixed('C', root / "c");
    std::vector<int> keys = {kEnter, kEnter, kEnter};
    for (char ch : std::string("A:\\LEARN")) keys.push_back(static_cast<unsigned char>(ch));
    keys.push_back(kEnter);  // the destination question
    keys.push_back(kEnter);  // lumen
    FormattingUser user(keys, 'A', 0);
    ASSERT_EQ(Install(&user), 1) << user.LastScreen();
    EXPECT_EQ(user.notReady, 2) << "the menu moved to its second item, then chosen";
    ASSERT_EQ(machine::DiskCount('A'), 4) << "FORMAT added a disk";
    EXPECT_EQ(user.formatted, 4);
    // The new disk is the one in the drive at the end (the last destination
    // prompt), and holds the installation.
    const fs::path formatted = machine::DriveHostDirectory('A');
    ASSERT_FALSE(formatted.empty());
    ExpectInstalled(formatted / "LEARN", "A:\\LEARN");
    ExpectLumenHandedOver();
}

TEST_F(DemoInstall, LeavingEarlyAtEachQuestionEndsWithTwoAndChangesNothing) {
    struct Case {
        const char* where;
        int answered;  // questions answered with Enter before Ctrl+X
    };
    const Case cases[] = {{"welcome", 0}, {"inlumen", 1}, {"lumconfirm", 2}, {"directory", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove_all(root / "c");
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        config.drives.clear();
        MapDemo();
        std::vector<int> keys(static_cast<size_t>(c.answered), kEnter);
        keys.push_back(kCtrlX);
        keys.push_back(kEnter);  // incsetup
        DemoUser user(keys);
        EXPECT_EQ(Install(&user), 2) << screen;
        EXPECT_NE(user.LastScreen().find("Setup Not Completed"), std::string::npos)
            << user.LastScreen();
        EXPECT_EQ(TreeFiles(root / "c"), TreeFiles(kMachine));
        ExpectLumenUntouched();
    }
}

// The questions about Lumen that the demo machine does not ask as it
// stands: Lumen not found (lumhell), a typed directory without Lumen's
// files (lumbogus), no CORESYS directory (netwhere), and a shared
// directory without the program files (netless). Ctrl+X on each ends with
// exit code 2 and changes nothing.
TEST_F(DemoInstall, LeavingAtTheLumenQuestionsChangesNothing) {
    struct Case {
        const char* where;
        const char* title;               // on the screen where Ctrl+X is pressed
        bool hideLumen;                  // no LUMVER.EXE and no C:\LUMEN on the PATH
        bool noCoreDirectory;            // no CORESYS below C:\LUMEN
        std::vector<std::string> typed;  // answers before Ctrl+X; "" is Enter alone
    };
    const Case cases[] = {
        {"lumhell", "Where Is Lumen?", true, false, {"", ""}},
        {"lumbogus", "Lumen Is Incomplete", false, false, {"", "", "C:\\DOS"}},
        {"netwhere", "Lumen's Shared Files", false, true, {"", "", ""}},
        {"netless", "Shared Files Are Incomplete", false, true, {"", "", "", "C:\\DOS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove_all(root / "c");
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        if (c.hideLumen) {
            fs::remove(root / "c/LUMEN/LUMVER.EXE");
            config.environment = {{"PATH", "C:\\DOS"}, {"COMSPEC", "C:\\COMMAND.COM"}};
        } else {
            config.environment = {{"PATH", "C:\\DOS;C:\\LUMEN"}, {"COMSPEC", "C:\\COMMAND.COM"}};
        }
        if (c.noCoreDirectory) {
            fs::remove_all(root / "c/LUMEN/CORESYS");
        }
        const std::set<std::string> before = TreeFiles(root / "c");
        const std::string lumIniBefore = ReadFile(root / "c/LUMEN/LUM.INI");
        config.drives.clear();
        MapDemo();
        std::vector<int> keys;
        for (const std::string& answer : c.typed) {
            for (char ch : answer) keys.push_back(static_cast<unsigned char>(ch));
            keys.push_back(kEnter);
        }
        keys.push_back(kCtrlX);
        keys.push_back(kEnter);  // incsetup
        DemoUser user(keys);
        EXPECT_EQ(Install(&user), 2) << user.LastScreen();
        ASSERT_GE(user.seen.size(), 2u);
        const std::string& quitOn = user.seen[user.seen.size() - 2];
        EXPECT_NE(quitOn.find(c.title), std::string::npos) << quitOn;
        EXPECT_NE(user.LastScreen().find("Setup Not Completed"), std::string::npos)
            << user.LastScreen();
        EXPECT_EQ(TreeFiles(root / "c"), before);
        EXPECT_EQ(ReadFile(root / "c/LUMEN/LUM.INI"), lumIniBefore);
    }
}

TEST_F(DemoInstall, LeavingAtADiskPromptOrTheClosingScreenKeepsLumen) {
    // At the prompt for disk 2: Ctrl+X instead of inserting it.
    MapDemo();
    {
        SCOPED_TRACE("disk prompt");
        // welcome ... directory, then Enter on incsetup.
        std::vector<int> keys = {kEnter, kEnter, kEnter, kEnter, kEnter};
        // The stand-in would answer the prompt for disk 2 itself; this user
        // presses Ctrl+X there instead.
        class Quitter : public DemoUser {
          public:
            using DemoUser::DemoUser;
            int WaitKey() override {
                std::string text = machine::ScreenText();
                if (text.find("Learning Lumen Disk 2") != std::string::npos) {
                    ++prompts;
                    return prompts == 1 ? kCtrlX : kEnter;
                }
                return DemoUser::WaitKey();
            }
            int prompts = 0;
        };
        Quitter user(keys);
        EXPECT_EQ(Install(&user), 2) << screen;
        EXPECT_NE(user.LastScreen().find("Setup Not Completed"), std::string::npos)
            << user.LastScreen();
        // Disk 1's files stay, whole.
        for (const char* file :
             {"LLUM.EXE", "LSET.EXE", "LLUM.HLP", "LUMTUTOR.DLL", "LLUM.INI", "README.TXT"}) {
            EXPECT_TRUE(ReadFile(root / "c/LEARN" / file) == ReadFile(kProduct / file)) << file;
        }
        EXPECT_FALSE(fs::exists(root / "c/LEARN/LESSONS/LESSON1.DAT"));
        ExpectLumenUntouched();
    }
    {
        SCOPED_TRACE("closing screen");
        fs::remove_all(root / "c");
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        DemoUser user({kEnter, kEnter, kEnter, kEnter, kCtrlX, kEnter});
        EXPECT_EQ(Install(&user), 2) << screen;
        // Everything is installed, but LUM.INI is left as it was; the backups
        // written before the closing screen hold Lumen's settings.
        ExpectInstalled(root / "c/LEARN", "C:\\LEARN");
        EXPECT_EQ(ReadFile(root / "c/LUMEN/LUM.INI"), lumIni);
        EXPECT_EQ(ReadFile(root / "c/LUMEN/DESKMGR.INI"), deskmgrIni);
        EXPECT_EQ(ReadFile(root / "c/LUMEN/LUM.BAK"), lumIni);
        EXPECT_EQ(ReadFile(root / "c/LUMEN/DESKMGR.BAK"), deskmgrIni);
    }
}

TEST_F(DemoInstall, TooLittleSpaceEndsBeforeAnythingIsCopied) {
    MapDemo();
    MapFixed('D', root / "d", 3145727);
    std::vector<int> keys = {kEnter, kEnter, kEnter};
    for (char c : std::string("D:\\LEARN")) keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(kEnter);
    keys.push_back(kEnter);  // outtaspace
    DemoUser user(keys);
    EXPECT_EQ(Install(&user), 2) << screen;
    EXPECT_NE(user.LastScreen().find("Not Enough Disk Space"), std::string::npos)
        << user.LastScreen();
    EXPECT_EQ(TreeFiles(root / "d"), std::set<std::string>{}) << "nothing copied";
    // The destination directory was made before the space was measured: the
    // screen says no files were copied, not that nothing was written.
    EXPECT_TRUE(fs::is_directory(root / "d/LEARN"));
    EXPECT_NE(user.LastScreen().find("No files have been copied."), std::string::npos)
        << user.LastScreen();
    ExpectLumenUntouched();
}

TEST_F(DemoInstall, ExactlyThreeMegabytesFreeIsEnough) {
    MapDemo();
    MapFixed('D', root / "d", 3145728);
    std::vector<int> keys = {kEnter, kEnter, kEnter};
    for (char c : std::string("D:\\LEARN")) keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(kEnter);
    keys.push_back(kEnter);
    DemoUser user(keys);
    ASSERT_EQ(Install(&user), 1) << screen;
    ExpectInstalled(root / "d/LEARN", "D:\\LEARN");
    ExpectLumenHandedOver();
}

TEST_F(DemoInstall, ReadOnlyLumIniIsEditedAndStaysReadOnly) {
    MapDemo();
    fs::permissions(root / "c/LUMEN/LUM.INI",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    DemoUser user(kAcceptAll);
    ASSERT_EQ(Install(&user), 1) << screen;
    ExpectInstalled(root / "c/LEARN", "C:\\LEARN");
    ExpectLumenHandedOver();
    EXPECT_EQ(fs::status(root / "c/LUMEN/LUM.INI").permissions() & fs::perms::owner_write,
              fs::perms::none)
        << "LUM.INI is read-only again";
}

// C: too full for any backup, the product on D:, an earlier LUM.BAK: the
// backup's write error leaves the earlier backup whole whatever the user
// answers. Exit ends on incsetup (whose text no longer claims Lumen is
// unchanged); Ignore at both backups goes on to the lumen screen, where the
// LUM.INI edit finds no room either, is given up, and LUM.INI stays.
TEST_F(DemoInstall, AFullLumenDriveNeverCutsAnEarlierBackup) {
    for (bool exitAtTheBackup : {true, false}) {
        SCOPED_TRACE(exitAtTheBackup ? "exit" : "ignore");
        SetUp();
        const std::string earlier = "[lumen]\r\nLOAD=earlier.exe\r\n";
        { std::ofstream(root / "c/LUMEN/LUM.BAK", std::ios::binary) << earlier; }
        config.drives.clear();
        MapFloppy();
        MapFixed('C', root / "c", 10);
        MapFixed('D', root / "d");
        std::vector<int> keys = {kEnter, kEnter, kEnter};
        for (char c : std::string("D:\\LEARN")) keys.push_back(static_cast<unsigned char>(c));
        keys.push_back(kEnter);
        keys.push_back(kEnter);  // lumen (after Ignore), or incsetup
        keys.push_back(kEnter);  // incsetup after the edit is given up
        DemoUser user(keys);
        std::vector<std::string> dialogs;
        // RETRYORIGNORE: Down once for Ignore, twice for Exit, then Enter.
        int downs = 0;
        user.onError = [&](DemoUser&, const std::string& shown) {
            if (downs == 0)
                dialogs.push_back(shown);
            if (downs < (exitAtTheBackup ? 2 : 1)) {
                ++downs;
                return kDown;
            }
            downs = 0;
            return kEnter;
        };
        EXPECT_EQ(Install(&user), 2) << screen;
        ASSERT_FALSE(dialogs.empty());
        EXPECT_NE(dialogs[0].find("LUM.BAK"), std::string::npos) << dialogs[0];
        EXPECT_NE(dialogs[0].find("drive C:"), std::string::npos) << dialogs[0];
        EXPECT_EQ(ReadFile(root / "c/LUMEN/LUM.BAK"), earlier);
        EXPECT_FALSE(fs::exists(root / "c/LUMEN/DESKMGR.BAK"));
        EXPECT_EQ(ReadFile(root / "c/LUMEN/LUM.INI"), lumIni);
        EXPECT_FALSE(fs::exists(root / "c/LUMEN/CVSETUP.TMP"));
        EXPECT_FALSE(fs::exists(root / "c/LUMEN/LUM.~BA"));
        EXPECT_NE(user.LastScreen().find("Setup Not Completed"), std::string::npos)
            << user.LastScreen();
        EXPECT_EQ(user.LastScreen().find("has not been changed"), std::string::npos)
            << user.LastScreen();
        ExpectInstalled(root / "d/LEARN", "D:\\LEARN");
    }
}

// ---- faults ----

// For each kind of file operation on the destination drive, its first call
// fails once; the dialog that follows (if the operation is one whose
// failure is put to the user) is answered with its first item, retry. The
// installed tree is the clean run's. Each fault must have had a call to
// fail: a file is deleted only when it replaces one, so that case installs
// over an earlier installation, and Setup renames only in Lumen's directory
// (the edited LUM.INI), so that case fails there.
TEST_F(DemoInstall, EachFirstDestinationOperationFailingOnceIsRetried) {
    struct Case {
        machine::Fault kind;
        const char* name;
        int dialogs;  // copy error dialogs the failure raises
        char drive = 'D';
        bool overEarlierInstall = false;
    };
    const Case cases[] = {
        {machine::Fault::kOpen, "open", 0},  // the probes of an absent destination
        {machine::Fault::kCreate, "create", 1},
        {machine::Fault::kWrite, "write", 1},
        {machine::Fault::kChangeSize, "change size", 1},
        {machine::Fault::kDelete, "delete", 1, 'D', true},
        {machine::Fault::kRename, "rename", 1, 'C'},
        {machine::Fault::kMakeDir, "make directory", 1},
        {machine::Fault::kSetDate, "set date", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "c");
        fs::remove_all(root / "d");
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        config.drives.clear();
        MapDemo();
        MapFixed('D', root / "d");
        if (c.overEarlierInstall) {
            fs::create_directories(root / "d/LEARN");
            for (const char* file : {"LSET.EXE", "SU2.BAT", "LLUMHELP.EXE"}) {
                std::ofstream(root / "d/LEARN" / file) << "old";
            }
        }
        std::vector<int> keys = {kEnter, kEnter, kEnter};
        for (char ch : std::string("D:\\LEARN")) keys.push_back(static_cast<unsigned char>(ch));
        keys.push_back(kEnter);
        keys.push_back(kEnter);
        DemoUser user(keys);
        ASSERT_EQ(Install(&user, [&] { machine::InjectFault(c.kind, c.drive, 1); }), 1)
            << user.LastScreen();
        EXPECT_GE(machine::FaultCalls(c.kind, c.drive), 1) << "no call for the fault to fail";
        machine::ClearFaults();
        EXPECT_EQ(user.counts.errorDialogs, c.dialogs);
        ExpectInstalled(root / "d/LEARN", "D:\\LEARN");
        ExpectLumenHandedOver();
    }
}

// The first read and the first seek on the destination are the
// help-program check reading the copied LLUMHELP.EXE: a failed check is no
// dialog but the end on incsetup, as every failure of the check. The
// product stays installed, Lumen as it was, and no hand-over file is
// written.
TEST_F(DemoInstall, AFailedReadOfTheHelpProgramCopyEndsOnIncsetup) {
    const std::pair<machine::Fault, const char*> cases[] = {{machine::Fault::kRead, "read"},
                                                            {machine::Fault::kSeek, "seek"}};
    for (const auto& [kind, name] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(root / "c");
        fs::remove_all(root / "d");
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        config.drives.clear();
        MapDemo();
        MapFixed('D', root / "d");
        std::vector<int> keys = {kEnter, kEnter, kEnter};
        for (char ch : std::string("D:\\LEARN")) keys.push_back(static_cast<unsigned char>(ch));
        keys.push_back(kEnter);
        keys.push_back(kEnter);
        DemoUser user(keys);
        EXPECT_EQ(Install(&user, [&, kind = kind] { machine::InjectFault(kind, 'D', 1); }), 2);
        machine::ClearFaults();
        EXPECT_NE(user.LastScreen().find("Setup Not Completed"), std::string::npos)
            << user.LastScreen();
        EXPECT_EQ(user.counts.errorDialogs, 0);
        std::set<std::string> expected = {"LLUMHELP.EXE", "LUMHELP.HLP"};
        for (const auto& [installed, source] : InstalledProduct()) {
            expected.insert(installed);
            EXPECT_TRUE(ReadFile(root / "d/LEARN" / installed) == ReadFile(kProduct / source))
                << installed;
        }
        EXPECT_EQ(TreeFiles(root / "d/LEARN"), expected);
        ExpectLumenUntouched();
    }
}

TEST_F(DemoInstall, DiskFullAtAWriteIsRetriedAfterSpaceIsMade) {
    MapDemo();
    MapFixed('D', root / "d", 3300000);
    std::vector<int> keys = {kEnter, kEnter, kEnter};
    for (char c : std::string("D:\\LEARN")) keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(kEnter);
    keys.push_back(kEnter);
    DemoUser user(keys);
    // Once the first file is copied, another program fills the disk; when
    // the write error shows, it gives the space back and the user retries.
    bool filled = false;
    user.onPoll = [&](DemoUser&, const std::string& text) {
        if (!filled && text.find("Copying Files") != std::string::npos &&
            fs::exists(root / "d/LEARN/LLUM.EXE")) {
            filled = true;
            int handle = dos::DosCreate("D:\\FILLER.DAT", 0);
            std::string block(32768, 'F');
            while (dos::DosWrite(handle, block.data(), static_cast<unsigned>(block.size())) ==
                   static_cast<int>(block.size())) {
            }
            EXPECT_EQ(dos::DosClose(handle), 0);
        }
    };
    user.onError = [&](DemoUser&, const std::string& text) {
        EXPECT_NE(text.find("Cannot Write a File"), std::string::npos) << text;
        EXPECT_EQ(dos::DosDelete("D:\\FILLER.DAT"), 0);
        return kEnter;
    };
    ASSERT_EQ(Install(&user), 1) << screen;
    EXPECT_TRUE(filled);
    EXPECT_EQ(user.counts.errorDialogs, 1);
    ExpectInstalled(root / "d/LEARN", "D:\\LEARN");
    ExpectLumenHandedOver();
}

TEST_F(DemoInstall, DoorOpenedAtAReadIsRetriedAfterItIsClosed) {
    MapDemo();
    DemoUser user(kAcceptAll);
    // While disk 1 is being copied the door of A: opens; the read error
    // shows, the user closes the door and retries.
    bool opened = false;
    user.onPoll = [&](DemoUser&, const std::string&) {
        if (!opened && fs::exists(root / "c/LEARN/LSET.EXE")) {
            opened = true;
            machine::SetDoorOpen('A', true);
        }
    };
    user.onError = [&](DemoUser&, const std::string& text) {
        EXPECT_NE(text.find("Cannot Read a File"), std::string::npos) << text;
        machine::SetDoorOpen('A', false);
        return kEnter;
    };
    ASSERT_EQ(Install(&user), 1) << screen;
    EXPECT_TRUE(opened);
    EXPECT_GE(user.counts.errorDialogs, 1);
    ExpectInstalled(root / "c/LEARN", "C:\\LEARN");
    ExpectLumenHandedOver();
}

// ---- the launcher ----

// The README's first command, headless: cvsetup --demo with a key script
// installs the three floppy disks onto C: and reports the sandbox, the exit
// code and the journal; with --keep the sandbox stays for inspection.
TEST_F(DemoInstall, TheDemoRunsHeadlessAsAWholeInstallation) {
    const fs::path keys = root / "keys.txt";
    std::ofstream(keys)
        << "ENTER ENTER ENTER ENTER\ninsert A: 2\nENTER\ninsert A: 3\nENTER\nENTER\n";
    const fs::path out = root / "out.txt";
    const std::string command = "TMPDIR='" + root.string() + "' '" + CVSETUP_BINARY_DIR +
                                "/cvsetup' --demo --keep --quiet --keys '" + keys.string() +
                                "' >'" + out.string() + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string report = ReadFile(out);
    EXPECT_EQ(WEXITSTATUS(status), 1) << report;
    // The journal, then the summary, then the kept sandbox on the last line.
    ASSERT_EQ(report.rfind("What the run changed:\n", 0), 0u) << report;
    const std::string head = "The demo ran in " + root.string() + "/cvsetup-demo-";
    const size_t summary = report.find(head);
    ASSERT_NE(summary, std::string::npos) << report;
    const fs::path sandbox =
        report.substr(summary + 16, report.find(' ', summary + head.size()) - summary - 16);
    const std::string last =
        "exit code 1 (closing screen lumen).\nThe sandbox is kept in " + sandbox.string() + "\n";
    EXPECT_EQ(report.size() - report.rfind(last), last.size()) << report;
    EXPECT_NE(report.find("C:\\LEARN\\LESSONS\\QUIZ.DAT"), std::string::npos) << report;
    EXPECT_NE(report.find("C:\\LUMEN\\LUM.INI"), std::string::npos) << report;
    EXPECT_EQ(report.find("removed"), std::string::npos) << report;

    // The sandbox holds the installation as the in-process runs make it.
    root = sandbox;
    lumIni = ReadFile(kMachine / "LUMEN/LUM.INI");
    ExpectInstalled(sandbox / "machine/LEARN", "C:\\LEARN");
    EXPECT_EQ(ReadFile(sandbox / "machine/LUMEN/LUM.INI"), EditedLumIni(lumIni));
    EXPECT_EQ(ReadFile(sandbox / "machine/LUMEN/LUM.BAK"), lumIni);
    fs::remove_all(sandbox);
}

}  // namespace
}  // namespace demo_install
