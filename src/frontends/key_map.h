// Terminal input bytes to DOS key codes. Decodes what a terminal sends
// (characters, UTF-8, and the escape sequences of the usual terminals for
// F1-F12, the cursor keys, Home, End, PgUp, PgDn, Ins, Del) into the 16-bit
// codes a DOS program reads: the character in the low byte, or the scan
// code in the high byte. An escape sequence that is not known is swallowed
// whole, never delivered as Esc and letters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace key_map {

// DOS key codes of the keys a terminal can send.
enum : uint16_t {
    kDosF1 = 0x3B00,  // F2 to F10 follow: 0x3C00 ... 0x4400
    kDosHome = 0x4700,
    kDosUp = 0x4800,
    kDosPgUp = 0x4900,
    kDosLeft = 0x4B00,
    kDosRight = 0x4D00,
    kDosEnd = 0x4F00,
    kDosDown = 0x5000,
    kDosPgDn = 0x5100,
    kDosIns = 0x5200,
    kDosDel = 0x5300,
    kDosBackspace = 0x0008,
    kDosTab = 0x0009,
    kDosEnter = 0x000D,
    kDosEsc = 0x001B,
};

// Keys the host keeps for itself (DOS programs do not use F11 and F12).
enum HostKey : int {
    kHostNextDisk = 1,   // F11: the next disk into the first removable drive
    kHostDoor = 2,       // F12: open or close that drive's door
    kHostNextDisk2 = 3,  // Shift+F11: the same for the second removable drive
    kHostDoor2 = 4,      // Shift+F12
};

enum class KeyKind { kDos, kHost, kIgnored };

struct TerminalKey {
    KeyKind kind;
    int code;  // the DOS key code, or the HostKey
};

// Decodes the key at the start of bytes. Returns how many bytes it took
// (at least 1), or 0 when the bytes may be the start of a longer sequence
// and more may come. With final set no more bytes are coming (the short
// wait after Esc has passed): a lone Esc is the Esc key and a cut-off
// sequence is swallowed.
size_t DecodeTerminalKey(const uint8_t* bytes, size_t length, bool final, TerminalKey* key);

// The DOS code of a single byte typed on its own (Ctrl+letters, Enter, Tab,
// Backspace as DEL or BS, printable characters).
int DosCodeForByte(uint8_t byte);

}  // namespace key_map
