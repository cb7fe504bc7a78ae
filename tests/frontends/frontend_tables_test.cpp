// The frontend's tables: code page 437 to Unicode and ASCII, and BIOS
// attributes to terminal colours.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "frontends/colour_map.h"
#include "machine/cp437.h"

namespace {

TEST(FrontendCp437, GlyphsOfTheTable) {
    struct Case {
        uint8_t byte;
        char32_t unicode;
        char ascii;
    } cases[] = {
        {0x00, U' ', ' '},      {0x01, U'\u263A', 'o'}, {0x18, U'\u2191', '^'},
        {0x41, U'A', 'A'},      {0x7F, U'\u2302', '^'}, {0x82, U'\u00E9', 'e'},
        {0xB0, U'\u2591', '#'}, {0xB3, U'\u2502', '|'}, {0xBA, U'\u2551', '|'},
        {0xBB, U'\u2557', '+'}, {0xBC, U'\u255D', '+'}, {0xBF, U'\u2510', '+'},
        {0xC0, U'\u2514', '+'}, {0xC4, U'\u2500', '-'}, {0xC8, U'\u255A', '+'},
        {0xC9, U'\u2554', '+'}, {0xCD, U'\u2550', '='}, {0xD9, U'\u2518', '+'},
        {0xDA, U'\u250C', '+'}, {0xDB, U'\u2588', '#'}, {0xE1, U'\u00DF', 'B'},
        {0xF8, U'\u00B0', 'o'}, {0xFE, U'\u25A0', '#'}, {0xFF, U'\u00A0', ' '},
    };
    for (const Case& c : cases) {
        // The cast makes the stream print a number; a uint8_t would be printed as a character.
        EXPECT_EQ(cp437::ToUnicode(c.byte), c.unicode) << std::hex << int(c.byte);
        EXPECT_EQ(cp437::ToAscii(c.byte), c.ascii) << std::hex << int(c.byte);
    }
}

TEST(FrontendCp437, EveryByteHasADistinctGlyphAndAPrintableStandIn) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shares the space glyph with 0x20, so it could neither be
    // distinct nor read back as itself. 0xFF stays in, as its no-break space is a separate code
    // point.
    for (int byte = 1; byte < 256; ++byte) {
        char32_t glyph = cp437::ToUnicode(static_cast<uint8_t>(byte));
        EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte;
        EXPECT_EQ(cp437::FromUnicode(glyph), byte) << "byte " << byte;
        char ascii = cp437::ToAscii(static_cast<uint8_t>(byte));
        EXPECT_GE(ascii, 0x20) << "byte " << byte;
        EXPECT_LT(ascii, 0x7F) << "byte " << byte;
    }
    EXPECT_EQ(cp437::FromUnicode(U'\u20AC'), -1);  // the euro sign came later
}

// The cases cover forms of one, two and three bytes. ToUtf8 reports the size, which bounds the
// string here, so no terminator is relied on. Decoding must consume the whole form and give the
// code point of the table, which for byte 0 is a space.
TEST(FrontendCp437, Utf8Forms) {
    struct Case {
        uint8_t byte;
        std::string utf8;
    } cases[] = {{'A', "A"}, {0x82, "\xc3\xa9"}, {0xC9, "\xe2\x95\x94"}, {0x00, " "}};
    for (const Case& c : cases) {
        char out[4];
        size_t size = cp437::ToUtf8(c.byte, out);
        EXPECT_EQ(std::string(out, size), c.utf8) << int(c.byte);
        char32_t back = 0;
        EXPECT_EQ(cp437::DecodeUtf8(reinterpret_cast<const uint8_t*>(c.utf8.data()), c.utf8.size(),
                                    &back),
                  static_cast<int>(c.utf8.size()));
        EXPECT_EQ(back, cp437::ToUnicode(c.byte));
    }
}

// The two orders differ by swapping bits 0 and 2, so 0, 2, 5 and 7 stay as they are, while cyan
// goes from 3 (011) to 6 (110).
TEST(FrontendColours, BiosBitOrderBecomesTerminalOrder) {
    // BIOS blue (1) is terminal blue (4); BIOS red (4) is terminal red (1).
    int want[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int bios = 0; bios < 8; ++bios) {
        EXPECT_EQ(colour_map::TerminalColourOf(bios), want[bios]) << bios;
    }
}

// The low four bits of an attribute are the foreground, bits 4 to 6 the background, and bit 7 is
// blink. With 16 colours or more, 0x4E gives foreground 8 + 3 = 11, as the brightness bit stays
// and 6 becomes 3, and background 4 becomes 1. With 8 colours brightness turns into bold, so 0x1F
// has foreground 7 and bold.
TEST(FrontendColours, AttributesOnEachKindOfTerminal) {
    struct Case {
        const char* name;
        uint8_t attribute;
        // Zero stands for a terminal without colour.
        int colours;
        // Both are -1 when there is no colour to set. Reverse then marks a grey background, as in
        // 0x70 and 0x71, but not the blue one of 0x17.
        int foreground, background;
        bool bold, blink, reverse;
    } cases[] = {
        {"grey on black, 16", 0x07, 256, 7, 0, false, false, false},
        {"white on blue, 16", 0x1F, 16, 15, 4, false, false, false},
        {"yellow on red, 16", 0x4E, 256, 11, 1, false, false, false},
        {"blinking cyan on brown", 0xE3, 16, 6, 3, false, true, false},
        {"white on blue, 8", 0x1F, 8, 7, 4, true, false, false},
        {"dark grey, 8", 0x08, 8, 0, 0, true, false, false},
        {"black on grey, 8", 0x70, 8, 0, 7, false, false, false},
        {"black on grey, none", 0x70, 0, -1, -1, false, false, true},
        {"blue on grey, none", 0x71, 0, -1, -1, false, false, true},
        {"grey on blue, none", 0x17, 0, -1, -1, false, false, false},
        {"bright, none", 0x0F, 0, -1, -1, true, false, false},
        {"blink, none", 0x87, 0, -1, -1, false, true, false},
    };
    for (const Case& c : cases) {
        colour_map::TerminalColour got = colour_map::MapAttribute(c.attribute, c.colours);
        EXPECT_EQ(got.foreground, c.foreground) << c.name;
        EXPECT_EQ(got.background, c.background) << c.name;
        EXPECT_EQ(got.bold, c.bold) << c.name;
        EXPECT_EQ(got.blink, c.blink) << c.name;
        EXPECT_EQ(got.reverse, c.reverse) << c.name;
    }
}

}  // namespace
