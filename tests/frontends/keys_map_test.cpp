// Terminal bytes to DOS key codes: the keys a terminal sends, cut-off and
// unknown sequences, UTF-8 characters and the host keys.
#include <gtest/gtest.h>

#include <string>

#include "frontends/key_map.h"

namespace {

using key_map::KeyKind;

// One row of the decoding table: the bytes fed in, then the kind, code and length expected back.
// For a kIgnored row the code is not compared, so its 0 is only a filler.
struct Case {
    const char* name;
    std::string bytes;
    KeyKind kind;
    int code;
    // Zero can stand for "all" because every row holds at least one complete key, so a real
    // expected length is 1 or more. A number is needed only when bytes go on past the first key:
    // "ab" must use 1 and leave the b for the next call.
    size_t used;  // 0: all of bytes
};

// Character keys have their code in the low byte (Enter is 0x000D), extended keys have a zero low
// byte and the scan code above it (F1 is 0x3B00). When adding rows, mind that a C++ hex escape
// takes in every hex digit after it: "\x1bO" is two characters, but an a to f or a digit straight
// after \x1b would become part of the escape. A zero byte would cut the string short.
const Case kCases[] = {
    {"F1 ss3", "\x1bOP", KeyKind::kDos, 0x3B00, 0},
    {"F1 vt", "\x1b[11~", KeyKind::kDos, 0x3B00, 0},
    {"F1 linux", "\x1b[[A", KeyKind::kDos, 0x3B00, 0},
    {"F2", "\x1bOQ", KeyKind::kDos, 0x3C00, 0},
    {"F3", "\x1bOR", KeyKind::kDos, 0x3D00, 0},
    {"F4", "\x1bOS", KeyKind::kDos, 0x3E00, 0},
    {"F5", "\x1b[15~", KeyKind::kDos, 0x3F00, 0},
    {"F6", "\x1b[17~", KeyKind::kDos, 0x4000, 0},
    {"F7", "\x1b[18~", KeyKind::kDos, 0x4100, 0},
    {"F8", "\x1b[19~", KeyKind::kDos, 0x4200, 0},
    {"F9", "\x1b[20~", KeyKind::kDos, 0x4300, 0},
    {"F10", "\x1b[21~", KeyKind::kDos, 0x4400, 0},
    {"up", "\x1b[A", KeyKind::kDos, 0x4800, 0},
    {"up application", "\x1bOA", KeyKind::kDos, 0x4800, 0},
    {"down", "\x1b[B", KeyKind::kDos, 0x5000, 0},
    {"right", "\x1b[C", KeyKind::kDos, 0x4D00, 0},
    {"left", "\x1b[D", KeyKind::kDos, 0x4B00, 0},
    {"ctrl+up drops the modifier", "\x1b[1;5A", KeyKind::kDos, 0x4800, 0},
    {"home", "\x1b[H", KeyKind::kDos, 0x4700, 0},
    {"home vt", "\x1b[1~", KeyKind::kDos, 0x4700, 0},
    {"home rxvt", "\x1b[7~", KeyKind::kDos, 0x4700, 0},
    {"end", "\x1b[F", KeyKind::kDos, 0x4F00, 0},
    {"end vt", "\x1b[4~", KeyKind::kDos, 0x4F00, 0},
    {"end ss3", "\x1bOF", KeyKind::kDos, 0x4F00, 0},
    {"pgup", "\x1b[5~", KeyKind::kDos, 0x4900, 0},
    {"pgdn", "\x1b[6~", KeyKind::kDos, 0x5100, 0},
    {"ins", "\x1b[2~", KeyKind::kDos, 0x5200, 0},
    {"del", "\x1b[3~", KeyKind::kDos, 0x5300, 0},
    {"enter", "\r", KeyKind::kDos, 0x000D, 0},
    {"keypad enter", "\x1bOM", KeyKind::kDos, 0x000D, 0},
    {"tab", "\t", KeyKind::kDos, 0x0009, 0},
    {"backspace as DEL", "\x7f", KeyKind::kDos, 0x0008, 0},
    {"backspace as BS", "\x08", KeyKind::kDos, 0x0008, 0},
    {"ctrl+x", "\x18", KeyKind::kDos, 0x0018, 0},
    {"ctrl+a", "\x01", KeyKind::kDos, 0x0001, 0},
    {"ctrl+c is a key", "\x03", KeyKind::kDos, 0x0003, 0},
    {"letter", "a", KeyKind::kDos, 0x0061, 0},
    {"one key at a time", "ab", KeyKind::kDos, 0x0061, 1},
    {"key then more", "\x1b[A\x1b[B", KeyKind::kDos, 0x4800, 3},
    {"esc esc", "\x1b\x1b[A", KeyKind::kDos, 0x001B, 1},
    {"esc then enter", "\x1b\r", KeyKind::kDos, 0x001B, 1},
    {"utf-8 e acute", "\xc3\xa9", KeyKind::kDos, 0x0082, 0},
    {"utf-8 not in the code page", "\xe2\x82\xac", KeyKind::kIgnored, 0, 0},
    {"unknown csi swallowed whole", "\x1b[99;7z", KeyKind::kIgnored, 0, 0},
    {"unknown tilde swallowed", "\x1b[42~", KeyKind::kIgnored, 0, 0},
    {"private csi swallowed", "\x1b[?1;2c", KeyKind::kIgnored, 0, 0},
    {"mouse-like swallowed", "\x1b[<0;3;4M", KeyKind::kIgnored, 0, 0},
    {"unknown ss3", "\x1bOz", KeyKind::kIgnored, 0, 0},
    {"alt+letter", "\x1bx", KeyKind::kIgnored, 0, 0},
    {"F11 next disk", "\x1b[23~", KeyKind::kHost, key_map::kHostNextDisk, 0},
    {"F12 door", "\x1b[24~", KeyKind::kHost, key_map::kHostDoor, 0},
    {"shift+F11", "\x1b[23;2~", KeyKind::kHost, key_map::kHostNextDisk2, 0},
    {"shift+F12", "\x1b[24;2~", KeyKind::kHost, key_map::kHostDoor2, 0},
};

// The third argument is false throughout, meaning that more bytes may still come, so each of these
// sequences has to be recognised without waiting.
TEST(KeysMap, TerminalSequencesToDosCodes) {
    for (const Case& c : kCases) {
        // The code starts at -1, which no kDos row expects, so a decoder that sets the kind but
        // forgets the code fails the comparison.
        key_map::TerminalKey key{KeyKind::kIgnored, -1};
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        size_t used = key_map::DecodeTerminalKey(bytes, c.bytes.size(), false, &key);
        // For "\x1b[A\x1b[B" the row says 3, so the second arrow must stay unread; for "\x1b[11~"
        // it says 0, so all 5 bytes must be used.
        EXPECT_EQ(used, c.used ? c.used : c.bytes.size()) << c.name;
        EXPECT_EQ(key.kind, c.kind) << c.name;
        if (c.kind != KeyKind::kIgnored) {
            EXPECT_EQ(key.code, c.code) << c.name;
        }
    }
}

// Each input is the start of something longer, so the decoder is asked twice: first with more
// bytes possible, then with the wait over.
TEST(KeysMap, CutOffSequencesWaitThenAreDecided) {
    struct Cut {
        const char* name;
        std::string bytes;
        KeyKind finalKind;
        int finalCode;
    } cases[] = {
        {"lone esc is Esc after the wait", "\x1b", KeyKind::kDos, 0x001B},
        {"esc [ is swallowed", "\x1b[", KeyKind::kIgnored, 0},
        {"esc [ 1 1 is swallowed", "\x1b[11", KeyKind::kIgnored, 0},
        {"esc O is swallowed", "\x1bO", KeyKind::kIgnored, 0},
        {"half a utf-8 character", "\xc3", KeyKind::kIgnored, 0},
    };
    for (const Cut& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        key_map::TerminalKey key{KeyKind::kIgnored, -1};
        // A return of 0 means "undecided, keep the bytes and ask again". A caller must not take it
        // for progress, or it would loop without moving on.
        EXPECT_EQ(key_map::DecodeTerminalKey(bytes, c.bytes.size(), false, &key), 0u) << c.name;
        // With the last argument true the decoder has to settle: it uses up the whole fragment, so
        // that no part such as the "11" of "\x1b[11" turns up later as typed text.
        EXPECT_EQ(key_map::DecodeTerminalKey(bytes, c.bytes.size(), true, &key), c.bytes.size())
            << c.name;
        EXPECT_EQ(key.kind, c.finalKind) << c.name;
        if (c.finalKind == KeyKind::kDos) {
            EXPECT_EQ(key.code, c.finalCode) << c.name;
        }
    }
}

// 0x80 is a continuation byte and cannot begin a UTF-8 character, so waiting would not help,
// unlike the lone 0xC3 above. Just that byte is dropped, and the 'a' stays for the next call.
TEST(KeysMap, MalformedUtf8SkipsOneByte) {
    const uint8_t bytes[] = {0x80, 'a'};
    key_map::TerminalKey key{};
    EXPECT_EQ(key_map::DecodeTerminalKey(bytes, 2, false, &key), 1u);
    EXPECT_EQ(key.kind, KeyKind::kIgnored);
}

}  // namespace
