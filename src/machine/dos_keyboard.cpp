// DOS console input over the machine's type-ahead buffer. Owns the buffer
// and the scan code still owed after the 0 of a key without a character.
// Keys come from the frontend: a read with nothing waiting asks it to wait
// for one; the input status asks it for a key already typed.
#include "machine/dos_keyboard.h"

#include "machine/machine_internal.h"
#include "machine/stop_request.h"
#include "machine/video_bios.h"

namespace {

// The BIOS buffer holds 15 keys; a larger one costs nothing here and a
// frontend that is polled hands over one key at a time anyway.
constexpr int kTypeAheadKeys = 32;
constexpr uint8_t kCtrlC = 0x03;

struct Keyboard {
    uint16_t keys[kTypeAheadKeys];
    int head;
    int count;
    int pendingScan;  // -1, or the scan code owed after a 0
};

Keyboard g_keyboard = {{}, 0, 0, -1};

machine::Frontend* Front() {
    return machine::internal::CurrentFrontend();
}

void Push(uint16_t key) {
    if (g_keyboard.count >= kTypeAheadKeys) {
        return;  // a full buffer drops the key (the BIOS beeps; nobody hears it)
    }
    g_keyboard.keys[(g_keyboard.head + g_keyboard.count) % kTypeAheadKeys] = key;
    ++g_keyboard.count;
}

// True with the next key taken from the frontend's type-ahead, if any.
// reading: the program is reading a key, not asking whether one waits.
bool PollFrontend(bool reading) {
    machine::Frontend* frontend = Front();
    if (!frontend) {
        return false;
    }
    int key = frontend->PollKey();
    if (key < 0) {
        return false;
    }
    frontend->KeyTaken(key, !reading);
    Push(static_cast<uint16_t>(key));
    return true;
}

uint16_t NextKey() {
    if (g_keyboard.count == 0 && !PollFrontend(true)) {
        machine::internal::EndRunIfStopRequested();
        machine::Frontend* frontend = Front();
        int key = frontend ? frontend->WaitKey() : -1;
        if (key < 0) {
            machine::internal::EndRunIfStopRequested();  // the wait ended for a stop
            throw machine::internal::ProcessExit{machine::kExitKeysExhausted};
        }
        frontend->KeyTaken(key, false);
        return static_cast<uint16_t>(key);
    }
    uint16_t key = g_keyboard.keys[g_keyboard.head];
    g_keyboard.head = (g_keyboard.head + 1) % kTypeAheadKeys;
    --g_keyboard.count;
    return key;
}

// scan: set when the byte is the scan code that followed a 0.
uint8_t ReadByte(bool* scan) {
    *scan = g_keyboard.pendingScan >= 0;
    if (*scan) {
        uint8_t code = static_cast<uint8_t>(g_keyboard.pendingScan);
        g_keyboard.pendingScan = -1;
        return code;
    }
    uint16_t key = NextKey();
    uint8_t character = static_cast<uint8_t>(key & 0xFF);
    if (character == 0) {
        g_keyboard.pendingScan = key >> 8;
    }
    return character;
}

}  // namespace

namespace dos {

uint8_t DosReadCharRaw() {
    bool scan = false;
    return ReadByte(&scan);
}

uint8_t DosReadChar() {
    bool scan = false;
    uint8_t character = ReadByte(&scan);
    if (character == kCtrlC && !scan && !machine::BreakIgnored()) {
        // DOS's own break handler: it echoes ^C and ends the program.
        bios::VideoTeletype('^', 0, 7);
        bios::VideoTeletype('C', 0, 7);
        bios::VideoTeletype('\r', 0, 7);
        bios::VideoTeletype('\n', 0, 7);
        throw machine::internal::ProcessExit{0};
    }
    return character;
}

bool DosInputReady() {
    return g_keyboard.pendingScan >= 0 || g_keyboard.count > 0 || PollFrontend(false);
}

}  // namespace dos

namespace machine::internal {

void ResetKeyboard() {
    g_keyboard = Keyboard{{}, 0, 0, -1};
}

}  // namespace machine::internal
