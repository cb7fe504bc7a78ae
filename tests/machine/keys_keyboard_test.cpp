// DOS console input (07h, 08h, 0Bh) over the type-ahead queue fed by the
// frontend.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "machine/dos_keyboard.h"
#include "machine/dos_process.h"
#include "machine/video_bios.h"
#include "../support/video_keys_fixture.h"

namespace {

std::vector<int> g_read;  // what the program saw, -2 for "input ready" answers 0, -3 for 1

void ReadFour() {
    for (int i = 0; i < 4; ++i) {
        g_read.push_back(dos::DosReadCharRaw());
    }
    dos::DosExit(5);
}

void StatusThenRead() {
    g_read.push_back(dos::DosInputReady() ? -3 : -2);
    g_read.push_back(dos::DosReadCharRaw());
    g_read.push_back(dos::DosInputReady() ? -3 : -2);
    g_read.push_back(dos::DosReadCharRaw());
    g_read.push_back(dos::DosInputReady() ? -3 : -2);
    dos::DosExit(0);
}

void DrainTypeAhead() {
    while (dos::DosInputReady()) {
        g_read.push_back(dos::DosReadChar());
    }
    g_read.push_back(dos::DosReadCharRaw());
    dos::DosExit(0);
}

void ReadForever() {
    while (true) {
        g_read.push_back(dos::DosReadCharRaw());
    }
}

void ReadWithBreak() {
    g_read.push_back(dos::DosReadChar());
    dos::DosExit(7);
}

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_read.clear();
        ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig()));
    }
    pio_test::FakeKeys keys;
};

TEST_F(KeyboardTest, KeyWithoutCharacterComesAsZeroThenScanCode) {
    keys.waited = {0x3B00, 'a', 0x4800};
    EXPECT_EQ(pio_test::RunWithKeys(&keys, ReadFour), 5);
    EXPECT_EQ(g_read, (std::vector<int>{0, 0x3B, 'a', 0}));
}

TEST_F(KeyboardTest, CharacterE0IsAnOrdinaryCharacter) {
    keys.waited = {0x00E0, 0x0D, 0x5300};
    EXPECT_EQ(pio_test::RunWithKeys(&keys, ReadFour), 5);
    EXPECT_EQ(g_read, (std::vector<int>{0xE0, 0x0D, 0, 0x53}));
}

TEST_F(KeyboardTest, StatusAsksForTypedAheadKeysOnly) {
    keys.waited = {'x'};
    keys.typedAhead = {0x4D00};
    EXPECT_EQ(pio_test::RunWithKeys(&keys, StatusThenRead), 0);
    // Ready (the typed-ahead right arrow), its 0; ready (the scan code owed);
    // the scan code; then nothing waiting although a waited key remains.
    EXPECT_EQ(g_read, (std::vector<int>{-3, 0, -3, 0x4D, -2}));
    EXPECT_EQ(keys.waited.size(), 1u);
}

TEST_F(KeyboardTest, FlushDrainsTypeAheadButNotWaitedKeys) {
    keys.typedAhead = {'a', 0x4800, 'b'};
    keys.waited = {'z'};
    EXPECT_EQ(pio_test::RunWithKeys(&keys, DrainTypeAhead), 0);
    EXPECT_EQ(g_read, (std::vector<int>{'a', 0, 0x48, 'b', 'z'}));
}

TEST_F(KeyboardTest, NoMoreKeysStopsTheRunWith99) {
    keys.waited = {'1', '2'};
    EXPECT_EQ(pio_test::RunWithKeys(&keys, ReadForever), machine::kExitKeysExhausted);
    EXPECT_EQ(g_read, (std::vector<int>{'1', '2'}));
}

TEST_F(KeyboardTest, CtrlCIsTheCharacterThreeWhileBreakIsIgnored) {
    keys.waited = {0x0003};
    dos::DosSetBreakIgnored(true);
    EXPECT_EQ(pio_test::RunWithKeys(&keys,
                                    [] {
                                        dos::DosSetBreakIgnored(true);
                                        ReadWithBreak();
                                    }),
              7);
    EXPECT_EQ(g_read, (std::vector<int>{3}));
}

TEST_F(KeyboardTest, CtrlCWithBreakCheckingEndsTheProgram) {
    keys.waited = {0x0003};
    EXPECT_EQ(pio_test::RunWithKeys(&keys,
                                    [] {
                                        dos::DosSetBreakIgnored(false);
                                        ReadWithBreak();
                                    }),
              0);
    EXPECT_TRUE(g_read.empty());
    EXPECT_NE(machine::ScreenText().find("^C"), std::string::npos);
}

TEST_F(KeyboardTest, RawReadNeverChecksBreak) {
    keys.waited = {0x0003, 'q', 'q', 'q'};
    EXPECT_EQ(pio_test::RunWithKeys(&keys,
                                    [] {
                                        dos::DosSetBreakIgnored(false);
                                        ReadFour();
                                    }),
              5);
    EXPECT_EQ(g_read[0], 3);
}

void WriteOneCell() {
    bios::VideoSetCursorPosition(0, 0, 0);
    bios::VideoWriteCharAttr(0, 'x', 0x07, 1);
    dos::DosExit(0);
}

// A frontend is lent for one run: it is closed at the run's end, and neither
// screen writes nor key reads outside a run, nor a new boot, ever reach it
// again (it may be gone: a fixture's keys live no longer than the fixture).
TEST_F(KeyboardTest, FrontendOfAFinishedRunIsNeverCalledAgain) {
    auto lent = std::make_unique<pio_test::FakeFrontend>(&keys);
    ASSERT_EQ(machine::Run(WriteOneCell, lent.get()), 0);
    EXPECT_TRUE(keys.closed);
    EXPECT_GE(keys.screenChanges, 1);
    const pio_test::FakeKeys after = keys;
    lent.reset();  // under the address sanitizer any later call is a use after free

    bios::VideoSetCursorPosition(0, 1, 0);
    bios::VideoWriteCharAttr(0, 'y', 0x07, 1);
    EXPECT_FALSE(dos::DosInputReady());
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig()));
    bios::VideoWriteCharAttr(0, 'z', 0x07, 1);
    EXPECT_EQ(machine::Run(ReadForever), machine::kExitKeysExhausted)
        << "a run given no frontend has no keys";
    EXPECT_EQ(keys.screenChanges, after.screenChanges);
    EXPECT_EQ(keys.waits, after.waits);
    EXPECT_EQ(keys.polls, after.polls);
}

}  // namespace
