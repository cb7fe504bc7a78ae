// Terminal key decoding.
#include "frontends/key_map.h"

#include "machine/cp437.h"

namespace key_map {
namespace {

constexpr int kEscape = 0x1B;

TerminalKey Dos(int code) {
    return TerminalKey{KeyKind::kDos, code};
}
TerminalKey Host(int code) {
    return TerminalKey{KeyKind::kHost, code};
}
TerminalKey Ignored() {
    return TerminalKey{KeyKind::kIgnored, 0};
}

int FunctionKey(int n) {
    return kDosF1 + ((n - 1) << 8);
}

// The final byte of CSI or SS3 sequences without a number: ESC [ A, ESC O P.
TerminalKey LetterKey(uint8_t final) {
    switch (final) {
        case 'A':
            return Dos(kDosUp);
        case 'B':
            return Dos(kDosDown);
        case 'C':
            return Dos(kDosRight);
        case 'D':
            return Dos(kDosLeft);
        case 'H':
            return Dos(kDosHome);
        case 'F':
            return Dos(kDosEnd);
        case 'P':
            return Dos(FunctionKey(1));
        case 'Q':
            return Dos(FunctionKey(2));
        case 'R':
            return Dos(FunctionKey(3));
        case 'S':
            return Dos(FunctionKey(4));
        case 'M':
            return Dos(kDosEnter);  // keypad Enter in application mode
        default:
            return Ignored();
    }
}

// ESC [ n ~ and ESC [ n ; m ~ (m - 1 holds the modifier bits, 1 = Shift).
TerminalKey TildeKey(int n, int modifier) {
    bool shift = modifier > 1 && ((modifier - 1) & 1) != 0;
    switch (n) {
        case 1:
        case 7:
            return Dos(kDosHome);
        case 2:
            return Dos(kDosIns);
        case 3:
            return Dos(kDosDel);
        case 4:
        case 8:
            return Dos(kDosEnd);
        case 5:
            return Dos(kDosPgUp);
        case 6:
            return Dos(kDosPgDn);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return Dos(FunctionKey(n - 10));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return Dos(FunctionKey(n - 11));
        case 23:
            return Host(shift ? kHostNextDisk2 : kHostNextDisk);
        case 24:
            return Host(shift ? kHostDoor2 : kHostDoor);
        default:
            return Ignored();
    }
}

// A CSI sequence: ESC [ parameters (30h-3Fh), intermediates (20h-2Fh), one
// final byte (40h-7Eh). Returns its length, 0 when cut short.
size_t CsiLength(const uint8_t* bytes, size_t length) {
    size_t i = 2;
    // The Linux console sends F1-F5 as ESC [ [ A to ESC [ [ E.
    if (i < length && bytes[i] == '[') {
        return length > 3 ? 4 : 0;
    }
    while (i < length && bytes[i] >= 0x20 && bytes[i] <= 0x3F) {
        ++i;
    }
    if (i >= length) {
        return 0;
    }
    return i + 1;  // a byte outside 40h-7Eh ends the sequence too, unknown
}

TerminalKey CsiKey(const uint8_t* bytes, size_t size) {
    if (size == 4 && bytes[2] == '[') {
        uint8_t f = bytes[3];
        return (f >= 'A' && f <= 'E') ? Dos(FunctionKey(f - 'A' + 1)) : Ignored();
    }
    int params[2] = {0, 0};
    int count = 0;
    bool digits = false;
    for (size_t i = 2; i + 1 < size; ++i) {
        uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            if (count < 2 && params[count] < 1000) {
                params[count] = params[count] * 10 + (b - '0');
            }
            digits = true;
        } else if (b == ';') {
            ++count;
            digits = false;
        } else {
            return Ignored();  // private or intermediate bytes: not a key we know
        }
    }
    if (digits || count > 0) {
        ++count;
    }
    uint8_t final = bytes[size - 1];
    if (final == '~') {
        return count >= 1 ? TildeKey(params[0], count >= 2 ? params[1] : 1) : Ignored();
    }
    // ESC [ 1 ; 2 A and the like: a modified cursor or function key; the
    // modifier is dropped.
    if (count <= 1 || params[0] == 1) {
        return LetterKey(final);
    }
    return Ignored();
}

}  // namespace

int DosCodeForByte(uint8_t byte) {
    if (byte == 0x7F || byte == 0x08) {
        return kDosBackspace;
    }
    return byte;
}

size_t DecodeTerminalKey(const uint8_t* bytes, size_t length, bool final, TerminalKey* key) {
    if (length == 0) {
        return 0;
    }
    uint8_t first = bytes[0];
    if (first != kEscape) {
        if (first < 0x80) {
            *key = Dos(DosCodeForByte(first));
            return 1;
        }
        char32_t codePoint = 0;
        int size = cp437::DecodeUtf8(bytes, length, &codePoint);
        if (size == 0) {
            if (!final) {
                return 0;
            }
            *key = Ignored();
            return length;
        }
        if (size < 0) {
            *key = Ignored();
            return 1;
        }
        int byte = cp437::FromUnicode(codePoint);
        *key = byte > 0 ? Dos(byte) : Ignored();
        return static_cast<size_t>(size);
    }
    if (length == 1) {
        if (!final) {
            return 0;
        }
        *key = Dos(kDosEsc);
        return 1;
    }
    uint8_t second = bytes[1];
    if (second == '[') {
        size_t size = CsiLength(bytes, length);
        if (size == 0) {
            if (!final) {
                return 0;
            }
            *key = Ignored();
            return length;
        }
        *key = CsiKey(bytes, size);
        return size;
    }
    if (second == 'O') {
        size_t i = 2;
        while (i < length && bytes[i] >= '0' && bytes[i] <= '9') {
            ++i;
        }
        if (i >= length) {
            if (!final) {
                return 0;
            }
            *key = Ignored();
            return length;
        }
        *key = LetterKey(bytes[i]);
        return i + 1;
    }
    if (second < 0x20 || second == 0x7F) {
        // Esc followed at once by Esc, Enter or another control key: the Esc
        // stands alone.
        *key = Dos(kDosEsc);
        return 1;
    }
    // Alt with a key: not a DOS key this machine delivers.
    *key = Ignored();
    return 2;
}

}  // namespace key_map
