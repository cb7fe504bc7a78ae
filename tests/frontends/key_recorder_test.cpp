// The session recorder: each key the program takes in the key-script form
// that plays it back the same way, typed-ahead keys on ahead lines, and
// disk changes made while the frontend has control as events.
#include "frontends/key_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "machine/dos_keyboard.h"
#include "machine/dos_process.h"
#include "frontends/headless_frontend.h"
#include "frontends/key_script.h"
#include "../support/video_keys_fixture.h"

namespace {

TEST(KeyRecorder, KeyScriptTokens) {
    struct Case {
        int key;
        const char* token;
    } cases[] = {
        {0x000D, "ENTER"},
        {0x001B, "ESC"},
        {0x0008, "BKSP"},
        {0x0009, "TAB"},
        {0x3B00, "F1"},
        {0x4400, "F10"},
        {0x5300, "DEL"},
        {0x0001, "CTRL+A"},
        {0x0018, "CTRL+X"},
        {'a', "\"a\""},
        {' ', "\" \""},
        {'"', "\"\\\"\""},
        {'\\', "\"\\\\\""},
        {0x82, "\"\xc3\xa9\""},
        // No key-script form: control codes without a name, other scan codes.
        {0x001C, ""},
        {0x0000, ""},
        {0x8500, ""},
        {-1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(machine::KeyScriptToken(c.key), c.token) << c.key;
    }
}

// Every code that has a key-script form reads back as that same code, and
// every key a terminal can deliver but for the unnamed control codes has
// one.
TEST(KeyRecorder, EveryTokenReadsBackAsItsKey) {
    int written = 0;
    for (int key = 0; key <= 0xFFFF; ++key) {
        std::string token = machine::KeyScriptToken(key);
        if (token.empty()) {
            continue;
        }
        ++written;
        std::vector<key_script::Item> items;
        std::string error;
        ASSERT_TRUE(key_script::ParseKeyScript(token, &items, &error)) << token << ": " << error;
        ASSERT_EQ(items.size(), 1u) << token;
        EXPECT_EQ(items[0].key, key) << token;
    }
    // 224 characters (0x20 to 0xFF), 26 control letters, ESC, 10 function
    // keys and 10 cursor and editing keys.
    EXPECT_EQ(written, 224 + 26 + 1 + 10 + 10);
}

// A terminal stand-in: keys that come to a wait, and keys typed ahead.
class FakeTerminal : public machine::Frontend {
  public:
    std::deque<int> waited;
    std::deque<int> typedAhead;
    int WaitKey() override {
        if (waited.empty()) {
            return -1;
        }
        int key = waited.front();
        waited.pop_front();
        if (key == 'i') {
            machine::InsertDisk('A', 2);  // a host key pressed while waiting
        }
        return key;
    }
    int PollKey() override {
        if (typedAhead.empty()) {
            return -1;
        }
        int key = typedAhead.front();
        typedAhead.pop_front();
        return key;
    }
};

std::vector<int> g_keys;

int ReadKey() {
    int first = dos::DosReadCharRaw();
    return first != 0 ? first : dos::DosReadCharRaw() << 8;
}

// Reads a key, asks whether one waits, reads twice more, ends.
void ReadStatusRead() {
    g_keys.push_back(ReadKey());
    g_keys.push_back(dos::DosInputReady() ? 1 : 0);
    g_keys.push_back(ReadKey());
    g_keys.push_back(ReadKey());
    g_keys.push_back(ReadKey());
    dos::DosExit(4);
}

TEST(KeyRecorder, RecordsAndPlaysTheSameKeysBack) {
    machine::Config config = pio_test::BaseConfig();
    machine::DriveSpec a;
    a.letter = 'A';
    a.kind = machine::DriveKind::kRemovable;
    a.disks = {pio_test::ScratchDir("recorder-disk1"), pio_test::ScratchDir("recorder-disk2")};
    config.drives.push_back(a);
    ASSERT_TRUE(pio_test::BootMachine(config));
    auto terminal = std::make_unique<FakeTerminal>();
    terminal->waited = {'x', 'i', 0x3B00};
    FakeTerminal* fake = terminal.get();
    std::string path = pio_test::ScratchDir("recorder") + "/keys-" + std::to_string(getpid());
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    auto recorder = machine::MakeRecordingFrontend(std::move(terminal), out, config);
    g_keys.clear();
    // Types Ctrl+X ahead once 'x' has been read, as a user would while the
    // program works.
    class Feeder : public machine::Frontend {
      public:
        Feeder(machine::Frontend* inner, FakeTerminal* fake) : inner_(inner), fake_(fake) {}
        int WaitKey() override { return inner_->WaitKey(); }
        int PollKey() override { return inner_->PollKey(); }
        void KeyTaken(int key, bool ahead) override {
            inner_->KeyTaken(key, ahead);
            if (key == 'x') {
                fake_->typedAhead.push_back(0x18);
            }
        }
        void Close() override { inner_->Close(); }

      private:
        machine::Frontend* inner_;
        FakeTerminal* fake_;
    } feeder(recorder.get(), fake);
    EXPECT_EQ(machine::Run(ReadStatusRead, &feeder), 4);
    std::vector<int> live = g_keys;
    EXPECT_EQ(live, (std::vector<int>{'x', 1, 0x18, 'i', 0x3B00}));
    recorder.reset();  // closes the file
    std::string keys = pio_test::ReadFile(path);
    EXPECT_EQ(keys, "\"x\"\nahead CTRL+X\ninsert A: 2\n\"i\" F1\n");

    ASSERT_TRUE(pio_test::BootMachine(config));
    std::string error;
    auto replay = machine::MakeHeadlessFrontend(keys, &error);
    ASSERT_TRUE(replay) << error;
    g_keys.clear();
    EXPECT_EQ(machine::Run(ReadStatusRead, replay.get()), 4);
    EXPECT_EQ(g_keys, live);
    EXPECT_EQ(machine::InsertedDiskNumber('A'), 2);
}

}  // namespace
