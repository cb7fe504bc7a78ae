// Code page 437, the character set of the DOS screen: each byte's glyph as
// a Unicode code point, its UTF-8 form, and an ASCII stand-in for terminals
// without a UTF-8 locale. Cells keep their bytes; these tables are used only
// when a cell is drawn or written out as text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cp437 {

// The glyph of the byte. Byte 0 shows as a blank (U+0020); the control
// bytes 01h to 1Fh and 7Fh have the glyphs the video hardware draws.
char32_t ToUnicode(uint8_t byte);

// A printable ASCII character (20h to 7Eh) standing for the glyph: box
// lines as - | + =, shades and blocks as #, accented letters as the plain
// letter.
char ToAscii(uint8_t byte);

// Writes the UTF-8 form of the byte's glyph into out (at least 4 bytes) and
// returns its length (1 to 3).
size_t ToUtf8(uint8_t byte, char* out);

// The byte whose glyph is the code point, or -1 when code page 437 has
// none. ASCII maps to itself.
int FromUnicode(char32_t codePoint);

// Decodes one UTF-8 sequence at text (length bytes available). Returns the
// number of bytes it takes (1 to 4) and the code point, 0 when the sequence
// is cut short, or -1 for a malformed byte (which a caller skips).
int DecodeUtf8(const uint8_t* text, size_t length, char32_t* codePoint);

}  // namespace cp437
