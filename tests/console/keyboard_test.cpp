// Key codes, refusing a key, the break signal and the critical-error handler,
// driven through the headless machine.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "machine/dos_files.h"
#include "machine/dos_keyboard.h"
#include "machine/dos_process.h"
#include "frontends/headless_frontend.h"
#include "machine/machine.h"

namespace {

using console_test::BaseConfig;
using console_test::BootMachine;
using console_test::ConsoleTest;

// What a program run inside the machine saw.
std::vector<uint16_t> keysRead;
// The tests set this back to true before a run, so a false seen afterwards was written by the
// entry function and is not left over from an earlier run.
bool waitingAfterReject = true;

// The loop has no exit of its own. The run ends when ReadKey wants a key and the script has none
// left, which KeysOf checks through kExitKeysExhausted.
void ReadKeysForever() {
    for (;;) keysRead.push_back(ReadKey());
}

// Runs entry with the keys of a key script.
int RunWithKeys(const std::string& script, void (*entry)()) {
    std::string error;
    auto frontend = machine::MakeHeadlessFrontend(script, &error);
    EXPECT_NE(frontend, nullptr) << error;
    // The frontend stays owned by this function, so it outlives the run that uses it through the
    // bare pointer.
    return machine::Run(entry, frontend.get());
}

// The shared list is emptied first and returned as a copy, so each result holds the codes of one
// script and later runs cannot change it.
std::vector<uint16_t> KeysOf(const std::string& script) {
    keysRead.clear();
    EXPECT_EQ(RunWithKeys(script, ReadKeysForever), machine::kExitKeysExhausted) << script;
    return keysRead;
}

TEST_F(ConsoleTest, KeyCodes) {
    struct Case {
        const char* script;
        uint16_t code;
    };
    // Keys without a character carry their code in the high byte over a zero low byte, as F1 gives
    // 0x3B00. The others carry the character in the low byte: X is the 24th letter, so Ctrl+X
    // gives 0x0018.
    const Case cases[] = {
        {"F1", 0x3B00},    {"UP", 0x4800},     {"DOWN", 0x5000},  {"LEFT", 0x4B00},
        {"RIGHT", 0x4D00}, {"HOME", 0x4700},   {"END", 0x4F00},   {"PGUP", 0x4900},
        {"PGDN", 0x5100},  {"DEL", 0x5300},    {"ENTER", 0x000D}, {"BKSP", 0x0008},
        {"SPACE", 0x0020}, {"CTRL+X", 0x0018}, {"ESC", 0x001B},   {"CTRL+C", 0x0003},
        {"\"a\"", 0x0061}, {"\"Z\"", 0x005A},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> keys = KeysOf(c.script);
        // One scripted key must give exactly one code, and the assertion also keeps keys[0] from
        // being read out of an empty list.
        ASSERT_EQ(keys.size(), 1u) << c.script;
        EXPECT_EQ(keys[0], c.code) << c.script;
    }
    EXPECT_EQ(HelpKey, 0x3B00);
    EXPECT_EQ(ExitKey, 0x0018);
    EXPECT_EQ(EscKey, 0x001B);
    EXPECT_EQ(KeyEnter, 0x000D);
}

void ReadAfterTypingE0() {
    // A character code 0xE0 arrives as one byte, not as an extended key.
    keysRead.push_back(ReadKey());
    // Records 1 if input is still waiting. Had the read left part of the key behind, it would show
    // here.
    keysRead.push_back(dos::DosInputReady() ? 1 : 0);
}

// The bytes CE B1 are the UTF-8 form of one character, so two script bytes must end up as a single
// key.
TEST_F(ConsoleTest, CharacterE0IsAnOrdinaryCharacter) {
    keysRead.clear();
    // The typed text is code page 437: U+03B1 is the character 0xE0.
    RunWithKeys("\"\xCE\xB1\"", ReadAfterTypingE0);
    ASSERT_EQ(keysRead.size(), 2u);
    EXPECT_EQ(keysRead[0], 0x00E0);
    EXPECT_EQ(keysRead[1], 0);
}

TEST_F(ConsoleTest, UpcaseKey) {
    struct Case {
        uint16_t key, expected;
    };
    // Only a to z change, by subtracting 0x20: 0x61 becomes 0x41. The codes 0x60 and 0x7B sit just
    // outside that range, and 0x4800 and 0x3B00 have no character in the low byte.
    const Case cases[] = {
        {0x0061, 0x0041}, {0x007A, 0x005A}, {0x0041, 0x0041}, {0x4800, 0x4800}, {0x3B00, 0x3B00},
        {0x00E9, 0x00E9}, {0x0031, 0x0031}, {0x0060, 0x0060}, {0x007B, 0x007B}, {0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpcaseKey(c.key), c.expected) << "key 0x" << std::hex << c.key;
    }
}

void ReadRejectRead() {
    keysRead.push_back(ReadKey());
    RejectKey();
    // This check has to come before the second read, which takes the next scripted key.
    waitingAfterReject = dos::DosInputReady();
    keysRead.push_back(ReadKey());
}

TEST_F(ConsoleTest, RejectKeyBeepsAndFlushesTypeAhead) {
    keysRead.clear();
    waitingAfterReject = true;
    // The count is compared as a difference, so beeps from before the run do not matter.
    int beepsBefore = machine::BeepCount();
    RunWithKeys("ENTER\nahead \"a\" UP \"b\"\nSPACE\n", ReadRejectRead);
    EXPECT_EQ(machine::BeepCount(), beepsBefore + 1);
    EXPECT_FALSE(waitingAfterReject);
    // The three keys typed ahead are gone; the next scripted key comes next.
    ASSERT_EQ(keysRead.size(), 2u);
    EXPECT_EQ(keysRead[0], KeyEnter);
    EXPECT_EQ(keysRead[1], KeySpace);
}

// The same steps as ReadRejectRead with DrainKeys in the middle, so the two tests differ in the
// beep alone.
void ReadDrainRead() {
    keysRead.push_back(ReadKey());
    DrainKeys();
    waitingAfterReject = dos::DosInputReady();
    keysRead.push_back(ReadKey());
}

TEST_F(ConsoleTest, DrainKeysIsSilent) {
    keysRead.clear();
    waitingAfterReject = true;
    int beepsBefore = machine::BeepCount();
    RunWithKeys("ENTER\nahead F1 \"x\"\nESC\n", ReadDrainRead);
    EXPECT_EQ(machine::BeepCount(), beepsBefore);
    EXPECT_FALSE(waitingAfterReject);
    ASSERT_EQ(keysRead.size(), 2u);
    // ESC follows the typed-ahead keys in the script, so reading it second shows that both F1 and
    // x were dropped.
    EXPECT_EQ(keysRead[1], 0x001B);
}

TEST_F(ConsoleTest, BreakSignal) {
    IgnoreBreak();
    EXPECT_TRUE(machine::BreakIgnored());
    DefaultBreak();
    EXPECT_FALSE(machine::BreakIgnored());
}

// The break signal must be ignored before the first read, because the script opens with Ctrl+C.
void BreakKeysWhileIgnored() {
    IgnoreBreak();
    keysRead.push_back(ReadKey());
    RejectKey();  // drains a typed-ahead Ctrl+C through the break-checking read
    keysRead.push_back(ReadKey());
    DefaultBreak();
}

TEST_F(ConsoleTest, CtrlCNeitherEndsTheRunNorPrints) {
    keysRead.clear();
    const std::string screenBefore = machine::ScreenText();
    RunWithKeys("CTRL+C\nahead CTRL+C CTRL+C\nENTER\n", BreakKeysWhileIgnored);
    // Two entries show that the run got past both the Ctrl+C it read and the ones it drained.
    ASSERT_EQ(keysRead.size(), 2u);
    EXPECT_EQ(keysRead[0], 0x0003);
    EXPECT_EQ(keysRead[1], KeyEnter);
    // DOS echoes ^C when a checked read catches the key, so an unchanged screen shows that no echo
    // took place.
    EXPECT_EQ(machine::ScreenText(), screenBefore);
}

TEST_F(ConsoleTest, CriticalErrorHandlerDirectly) {
    struct Case {
        const char* name;
        uint8_t ah;
    };
    const Case cases[] = {
        {"disk read error", 0x00}, {"disk write error", 0x01}, {"not a disk error", 0x80}};
    for (const Case& c : cases) {
        // Clearing the flag for each case means the 0xFF below comes from this call and not the
        // one before.
        ClearCriticalErrorSeen();
        dos::CriticalErrorInfo info = {c.ah, 0, 2};
        EXPECT_EQ(CriticalErrorHandler(info), dos::kCriticalFail) << c.name;
        EXPECT_EQ(CriticalErrorSeen, 0xFF) << c.name;
    }
}

// Gives the install test an earlier vector that it can recognise by address.
int SavedStandIn(const dos::CriticalErrorInfo&) {
    return dos::kCriticalRetry;
}

TEST_F(ConsoleTest, InstallAndRestoreTheHandler) {
    dos::DosSetCriticalErrorVector(SavedStandIn);
    InstallCriticalErrorHandler();
    EXPECT_EQ(dos::DosGetCriticalErrorVector(), &CriticalErrorHandler);
    // A second install must not save the handler itself.
    InstallCriticalErrorHandler();
    RestoreCriticalErrorHandler();
    // Had the second install saved the current vector, this would be CriticalErrorHandler. One
    // restore undoes both installs.
    EXPECT_EQ(dos::DosGetCriticalErrorVector(), &SavedStandIn);
    // A second restore changes nothing.
    RestoreCriticalErrorHandler();
    EXPECT_EQ(dos::DosGetCriticalErrorVector(), &SavedStandIn);
}

// The entry function takes and returns nothing, so it hands its results to the test through these
// two variables.
int openResult = 0;
uint8_t seenAfterOpen = 0;

// The flag is cleared just before the open and copied before the handler is removed, so it
// reflects this open alone.
void OpenOnEmptyFloppy() {
    InstallCriticalErrorHandler();
    ClearCriticalErrorSeen();
    openResult = dos::DosOpen("A:\\SETUP.INF", dos::kOpenRead);
    seenAfterOpen = CriticalErrorSeen;
    RestoreCriticalErrorHandler();
    dos::DosExit(0);
}

// A plain TEST, because it boots its own machine with a drive A: added to the fixture's usual
// configuration.
TEST(CriticalError, EmptyFloppyFailsAtOnceWithoutPrompt) {
    machine::Config config = BaseConfig(machine::Adapter::kVga);
    machine::DriveSpec a;
    a.letter = 'A';
    a.kind = machine::DriveKind::kRemovable;
    a.disks = {console_test::ScratchDir("floppy1")};
    // Zero means no disk is in the drive, even though one is listed in disks.
    a.inserted = 0;
    config.drives.push_back(a);
    ASSERT_TRUE(BootMachine(config));
    const std::string screenBefore = machine::ScreenText();
    openResult = 0;
    seenAfterOpen = 0;
    // Any prompt waiting for a key would end the run with 99.
    EXPECT_EQ(RunWithKeys("", OpenOnEmptyFloppy), 0);
    EXPECT_EQ(openResult, -1);
    // The -1 alone does not say why the open failed; the flag shows that the critical-error
    // handler was called.
    EXPECT_EQ(seenAfterOpen, 0xFF);
    // A lower bound, so the test does not depend on how many errors a single open raises.
    EXPECT_GE(machine::CriticalErrorCount(), 1);
    EXPECT_EQ(machine::ScreenText(), screenBefore);
    EXPECT_FALSE(machine::CriticalErrorHandlerInstalled());
}

}  // namespace
