// The headless frontend's delivery rules: scripted keys only when the
// program waits with nothing typed ahead, ahead keys waiting as soon as the
// key before them was read, events when the program next waits, and the run
// stopping with 99 when the script has ended.
#include <gtest/gtest.h>

#include <vector>

#include "machine/dos_keyboard.h"
#include "machine/dos_process.h"
#include "frontends/headless_frontend.h"
#include "machine/video_bios.h"
#include "../support/video_keys_fixture.h"

namespace {

// The DOS programs below are plain functions without arguments or results, so they report through
// these globals, which the fixture empties before each test.
std::vector<int> g_seen;
std::vector<std::string> g_drives;

// DOS hands over an extended key in two reads, a zero and then the scan code. F1 arrives as 0 and
// 0x3B and is joined to 0x3B00; 'a' arrives at once as 0x61.
int ReadKey() {
    int first = dos::DosReadCharRaw();
    return first != 0 ? first : dos::DosReadCharRaw() << 8;
}

// Records -1 for "nothing waiting" or the key read, around each read.
void StatusAndRead() {
    // Each round pushes the status (1 or 0) and then the key, twelve values in all. A script for
    // this program must supply six keys, or the run ends in a read instead of at the exit with 0.
    for (int i = 0; i < 6; ++i) {
        g_seen.push_back(dos::DosInputReady() ? 1 : 0);
        g_seen.push_back(ReadKey());
    }
    dos::DosExit(0);
}

// Exit code 3 tells an end by Esc from a script that ran out. Both vectors grow by one per key, so
// g_drives[i] is the drive as it stood just after key i was read.
void ReadUntilEsc() {
    while (true) {
        int key = ReadKey();
        g_seen.push_back(key);
        g_drives.push_back(machine::DriveHostDirectory('A'));
        if (key == 0x1B) {
            dos::DosExit(3);
        }
    }
}

// The loop has no exit of its own, so a run of this program ends only when the frontend stops it.
void WriteThenWait() {
    bios::VideoSetCursorPosition(0, 4, 2);
    const char* text = "waiting here";
    for (int i = 0; text[i]; ++i) {
        // The cursor is placed for every character, as the BIOS character write does not advance
        // it. The twelve characters fill columns 2 to 13 of row 4.
        bios::VideoSetCursorPosition(0, 4, static_cast<uint8_t>(2 + i));
        bios::VideoWriteCharAttr(0, static_cast<uint8_t>(text[i]), 0x07, 1);
    }
    while (true) {
        g_seen.push_back(ReadKey());
    }
}

// The machine gets a bare pointer, so the frontend is owned here and lives until Run has returned
// the program's exit code.
int RunScript(const std::string& script, void (*entry)()) {
    std::string error;
    auto frontend = machine::MakeHeadlessFrontend(script, &error);
    EXPECT_TRUE(frontend) << error;
    return machine::Run(entry, frontend.get());
}

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_seen.clear();
        g_drives.clear();
    }
};

TEST_F(HeadlessTest, ScriptedKeysAreNeverWaiting) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig()));
    EXPECT_EQ(RunScript("F1 \"ab\" ENTER UP CTRL+X", StatusAndRead), 0);
    EXPECT_EQ(g_seen, (std::vector<int>{0, 0x3B00, 0, 'a', 0, 'b', 0, 0x0D, 0, 0x4800, 0, 0x18}));
}

TEST_F(HeadlessTest, AheadKeysWaitOnceTheKeyBeforeIsRead) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig()));
    // Six keys for six rounds: ENTER, the two ahead keys and three of the four ESCs. The fourth is
    // left over when the program exits.
    EXPECT_EQ(RunScript("ENTER\nahead CTRL+X F2\nESC ESC ESC ESC", StatusAndRead), 0);
    // ENTER is scripted (nothing waiting); then Ctrl+X and F2 are typed
    // ahead, so the status says waiting for both; then the script again.
    EXPECT_EQ(g_seen, (std::vector<int>{0, 0x0D, 1, 0x18, 1, 0x3C00, 0, 0x1B, 0, 0x1B, 0, 0x1B}));
}

TEST_F(HeadlessTest, AheadAtTheStartIsWaitingFromTheStart) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig()));
    EXPECT_EQ(RunScript("ahead \"x\"\nTAB TAB TAB TAB TAB", StatusAndRead), 0);
    EXPECT_EQ(g_seen[0], 1);
    EXPECT_EQ(g_seen[1], 'x');
    EXPECT_EQ(g_seen[2], 0);
}

TEST_F(HeadlessTest, EndedScriptStopsWith99AndScreenStays) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig()));
    EXPECT_EQ(RunScript("\"k\"", WriteThenWait), machine::kExitKeysExhausted);
    // Only the first read returns. The second finds the script at its end and stops the run before
    // anything more is recorded.
    EXPECT_EQ(g_seen, (std::vector<int>{'k'}));
    std::string text = machine::ScreenText();
    // The two leading spaces are columns 0 and 1, and the newline straight after the text shows
    // that trailing blanks are not part of the screen text.
    EXPECT_NE(text.find("  waiting here\n"), std::string::npos) << text;
}

TEST_F(HeadlessTest, DumpWritesTheScreenWhenTheProgramWaits) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig()));
    // The process id keeps test processes running side by side from sharing a dump file, and the
    // removal below keeps an old file from passing for a new one.
    std::string file = pio_test::ScratchDir("headless") + "/dump-" + std::to_string(getpid());
    std::remove(file.c_str());
    EXPECT_EQ(RunScript("dump " + file, WriteThenWait), machine::kExitKeysExhausted);
    // The program draws nothing once it waits, so the screen after the run is still the one that
    // was dumped.
    EXPECT_EQ(pio_test::ReadFile(file), machine::ScreenText());
}

TEST_F(HeadlessTest, InsertAndEjectHappenBeforeTheNextKey) {
    machine::Config config = pio_test::BaseConfig();
    machine::DriveSpec a;
    a.letter = 'A';
    a.kind = machine::DriveKind::kRemovable;
    a.disks = {pio_test::ScratchDir("headless-disk1"), pio_test::ScratchDir("headless-disk2")};
    config.drives.push_back(a);
    ASSERT_TRUE(pio_test::BootMachine(config));
    std::string disk1 = machine::DriveHostDirectory('A');
    EXPECT_EQ(RunScript("ENTER insert A: 2 ENTER eject A: ENTER ESC", ReadUntilEsc), 3);
    // This must stop the test on failure, since the entries of g_drives are indexed next. The keys
    // are three ENTERs and an ESC: entry 0 precedes the insert, entry 1 follows it and entry 2
    // follows the eject.
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_drives[0], disk1);
    EXPECT_NE(g_drives[1], disk1);
    EXPECT_FALSE(g_drives[1].empty());
    EXPECT_TRUE(g_drives[2].empty());
}

TEST_F(HeadlessTest, OpenAndCloseTheDoorKeepTheDisk) {
    machine::Config config = pio_test::BaseConfig();
    machine::DriveSpec a;
    a.letter = 'A';
    a.kind = machine::DriveKind::kRemovable;
    a.disks = {pio_test::ScratchDir("headless-door1"), pio_test::ScratchDir("headless-door2")};
    // Starting with the second disk shows that closing the door brings back the disk that was in,
    // not simply the first in the list.
    a.inserted = 2;
    config.drives.push_back(a);
    ASSERT_TRUE(pio_test::BootMachine(config));
    std::string disk2 = machine::DriveHostDirectory('A');
    EXPECT_EQ(RunScript("open a: ENTER close A: ENTER ESC", ReadUntilEsc), 3);
    ASSERT_EQ(g_drives.size(), 3u);
    EXPECT_TRUE(g_drives[0].empty()) << "an open door: no disk to read";
    EXPECT_EQ(g_drives[1], disk2);
    EXPECT_EQ(machine::InsertedDiskNumber('A'), 2);
}

TEST_F(HeadlessTest, BadScriptGivesNoFrontend) {
    std::string error;
    EXPECT_EQ(machine::MakeHeadlessFrontend("ENTER\nWHAT", &error), nullptr);
    EXPECT_EQ(error, "key script line 2: unknown key \"WHAT\"");
}

}  // namespace
