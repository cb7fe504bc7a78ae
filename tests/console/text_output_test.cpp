// Colour state, attribute building, cursor, runs, frames, clearing and
// scrolling, and screen set-up.
#include "console/text_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console_fixture.h"
#include "machine/machine.h"
#include "machine/video_bios.h"
#include "ui/screen.h"
#include "ui/screen_history.h"

namespace {

using console_test::CellAt;
using console_test::CellText;
using console_test::ConsoleTest;
using console_test::FillScreen;

// Checks the console's text layer by calling it and then reading back cells, the cursor and the
// shared colour state. Colours given to SetColors end up as one byte in CurrentAttribute, which
// later writes, frames, clears and scrolls put into the cells they touch. Many tests therefore
// first fill the screen with 'x' in 0x07, so that a touched cell differs from an untouched one,
// and choose the colours before drawing. The history tests use a derived fixture with three
// screens already pushed, because a clear of the whole screen also trims that list.
struct AttributeCase {
    const char* name;
    int16_t mono;
    uint8_t foreground;
    uint8_t background;
    int16_t normal;
    uint8_t expected;
};

TEST_F(ConsoleTest, AttributeBuilding) {
    // A colour attribute is the blink bit of the foreground, three background bits shifted left by
    // four, and the four foreground bits: 0x87 on 1 gives 0x80 + 0x10 + 0x07 = 0x97. Reversing
    // swaps the two colours first, so 1 on 14 becomes 14 on 1, 0x1E. On a mono display the byte
    // built this way is then mapped: 1 on 7 is 0x71 and ends as 0x70.
    const AttributeCase cases[] = {
        {"colour white on blue", 0, 7, 1, 1, 0x17},
        {"colour bright yellow on red", 0, 14, 4, 1, 0x4E},
        {"colour background gives its low three bits", 0, 0, 15, 1, 0x70},
        {"colour blink of the foreground", 0, 0x87, 1, 1, 0x97},
        {"colour reversed", 0, 7, 1, 0, 0x71},
        {"colour reversed bright background", 0, 1, 14, 0, 0x1E},
        {"mono blue on grey", 1, 1, 7, 1, 0x70},
        {"mono bright on blue", 1, 15, 1, 1, 0x0F},
        {"mono only foreground has bit 1", 1, 2, 4, 1, 0x07},
        {"mono larger colour in foreground", 1, 4, 1, 1, 0x07},
        {"mono blink dropped", 1, 0x87, 1, 1, 0x07},
        {"mono blink dropped on reverse", 1, 7, 0x81, 0, 0x70},
        {"mono reversed white on blue", 1, 7, 1, 0, 0x70},
    };
    for (const AttributeCase& c : cases) {
        SetMonoDisplay(c.mono);
        SetColors(c.foreground, c.background, c.normal);
        EXPECT_EQ(CurrentAttribute, c.expected) << c.name;
        // Starts at a value no case uses, so the check fails unless GetColors stores something.
        // The null pointers show that a caller may ask for one of the three values alone.
        int16_t normal = -1;
        GetColors(nullptr, nullptr, &normal);
        EXPECT_EQ(normal, c.normal) << c.name;
    }
}

TEST_F(ConsoleTest, MonoMappingRules) {
    struct Case {
        uint8_t attribute;
        uint8_t expected;
    };
    // The mapping gives 0x0F, 0x07 or 0x70, and the first rule that applies decides. Where one
    // side alone has bit 1 here, that side also has the larger number; the 2 on 4 case in
    // AttributeBuilding is the one that shows bit 1 being tested before size.
    const Case cases[] = {
        {0x08, 0x0F},  // bright foreground first
        {0x78, 0x0F},  // ... also over a grey background
        {0x17, 0x07},  // foreground 7
        {0x70, 0x70},  // background 7
        {0x12, 0x07},  // foreground has bit 1, background not
        {0x21, 0x70},  // background has bit 1, foreground not
        {0x33, 0x07},  // both have bit 1: equal numbers favour the foreground
        {0x23, 0x07},  // both have bit 1, foreground larger
        {0x32, 0x70},  // both have bit 1, background larger
        {0x45, 0x07},  // neither has bit 1, foreground larger
        {0x54, 0x70},  // neither has bit 1, background larger
        {0x00, 0x07},  // black on black
        {0xF7, 0x07},  // blink bit dropped
    };
    for (const Case& c : cases) {
        // Without the cast to int the stream would print the uint8_t as a character instead of a
        // hex number.
        EXPECT_EQ(MapMonoAttribute(c.attribute), c.expected)
            << "attribute 0x" << std::hex << int(c.attribute);
    }
}

TEST_F(ConsoleTest, KeepColourAndReverse) {
    SetColors(7, 1, 1);
    EXPECT_EQ(CurrentAttribute, 0x17);
    // Reversal affects the built attribute and not the stored pair: GetColors still reports 7 on 1
    // while CurrentAttribute becomes 0x71.
    SetColors(kKeepColor, kKeepColor, 0);
    uint8_t foreground = 0, background = 0;
    int16_t normal = 1;
    GetColors(&foreground, &background, &normal);
    EXPECT_EQ(foreground, 7);
    EXPECT_EQ(background, 1);
    EXPECT_EQ(normal, 0);
    EXPECT_EQ(CurrentAttribute, 0x71);
    // One component kept, the other changed.
    SetColors(kKeepColor, 4, 1);
    EXPECT_EQ(CurrentAttribute, 0x47);
}

TEST_F(ConsoleTest, StoredColoursAreMasked) {
    // Stored colours keep the bits of 0x8F, that is blink and the four colour bits: 0x7F becomes
    // 0x0F and 0x31 becomes 0x01.
    SetColors(0x7F, 0x31, 1);
    uint8_t foreground = 0, background = 0;
    GetColors(&foreground, &background, nullptr);
    EXPECT_EQ(foreground, 0x0F);
    EXPECT_EQ(background, 0x01);
}

TEST_F(ConsoleTest, SetAllForegroundsAndBackgrounds) {
    // A marker that the colours used below would not build: 3 on 1 would be 0x13. Finding 0x5A at
    // the end shows that the slots changed without touching the attribute.
    SetAttribute(0x5A);
    // Both setters return the colour held before the call. It does not come from slot 2, which
    // starts as 0 on 7 and would give 0 and then 7 here.
    EXPECT_EQ(SetAllForegrounds(7), 7);
    EXPECT_EQ(SetAllBackgrounds(0xF1), 0);
    EXPECT_EQ(SetAllForegrounds(3), 7);
    EXPECT_EQ(SetAllBackgrounds(1), 0x81);  // 0xF1 was stored masked with 0x8F
    for (int slot = 0; slot <= kSlotFatal; ++slot) {
        EXPECT_EQ(ColorSlots[slot].foreground, 3) << "slot " << slot;
        EXPECT_EQ(ColorSlots[slot].background, 1) << "slot " << slot;
    }
    // Slot 6, the exit colours, is never changed; the attribute is not rebuilt.
    EXPECT_EQ(ColorSlots[kSlotExit].foreground, 7);
    EXPECT_EQ(ColorSlots[kSlotExit].background, 0);
    EXPECT_EQ(CurrentAttribute, 0x5A);
}

TEST_F(ConsoleTest, InitialState) {
    const ColorPair initial[kColorSlotCount] = {{7, 0}, {7, 0}, {0, 7}, {7, 0},
                                                {7, 0}, {7, 0}, {7, 0}};
    for (int slot = 0; slot < kColorSlotCount; ++slot) {
        EXPECT_EQ(ColorSlots[slot].foreground, initial[slot].foreground) << "slot " << slot;
        EXPECT_EQ(ColorSlots[slot].background, initial[slot].background) << "slot " << slot;
    }
    // 0xFF marks a component with no colour defined. It has to differ from 0, which is a real
    // colour.
    for (int i = 0; i < kNumberedColorCount; ++i) {
        EXPECT_EQ(NumberedColors[i].foreground, 0xFF) << "entry " << i;
        EXPECT_EQ(NumberedColors[i].background, 0xFF) << "entry " << i;
    }
    EXPECT_EQ(ScreenColors.foreground, 0xFF);
    EXPECT_EQ(ScreenColors.background, 0xFF);
    EXPECT_EQ(CurrentAttribute, 0x07);
    EXPECT_EQ(MonoDisplay, 0);
}

TEST_F(ConsoleTest, FrameStyleTable) {
    // Byte order is the fill flag, horizontal edge, side, then the top-left, top-right,
    // bottom-left and bottom-right corners. Styles 3 to 5 repeat styles 0 to 2 with the flag set.
    const FrameStyle expected[kFrameStyleCount] = {
        {0, 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9}, {0, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},
        {0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}, {1, 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},
        {1, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC}, {1, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    };
    for (int i = 0; i < kFrameStyleCount; ++i) {
        // Raw bytes are compared, which relies on FrameStyle having no padding between its fields.
        EXPECT_EQ(0, std::memcmp(&FrameStyles[i], &expected[i], sizeof(FrameStyle)))
            << "style " << i;
    }
}

TEST_F(ConsoleTest, SetCursorModulo) {
    struct Case {
        int16_t row, column;
        int expectedRow, expectedColumn;
    };
    // Rows wrap modulo 25 and columns modulo 80, so (26, 200) lands on (1, 40). In C++ -1 % 25 is
    // -1, so a plain remainder would not give the 24 and 79 expected for (-1, -1).
    const Case cases[] = {
        {25, 80, 0, 0},  {3, 81, 3, 1},    {24, 79, 24, 79}, {0, 0, 0, 0},
        {50, 160, 0, 0}, {26, 200, 1, 40}, {-1, -1, 24, 79},  // negative positions wrap from the
                                                              // other end
    };
    for (const Case& c : cases) {
        SetCursor(c.row, c.column);
        EXPECT_EQ(machine::Cursor().row, c.expectedRow) << c.row << "," << c.column;
        EXPECT_EQ(machine::Cursor().column, c.expectedColumn) << c.row << "," << c.column;
        int16_t row = -1, column = -1;
        GetCursor(&row, &column);
        EXPECT_EQ(row, c.expectedRow) << c.row << "," << c.column;
        EXPECT_EQ(column, c.expectedColumn) << c.row << "," << c.column;
    }
}

TEST_F(ConsoleTest, RepeatCharCountZeroOrLess) {
    struct Case {
        int16_t count;
        int expectedColumn;
    };
    // Nothing is written; the cursor is set to column + count, so a negative
    // count moves it back along the row (modulo 80). Deliberate: the same
    // SetCursor ends every run.
    const Case cases[] = {{0, 10}, {-1, 9}, {-300, 30}};
    // Starting from column 10, a count of -300 gives -290, and adding four rows of 80 brings it to
    // column 30.
    for (const Case& c : cases) {
        FillScreen('x', 0x07);
        SetAttribute(0x1F);
        SetCursor(4, 10);
        RepeatChar('*', c.count);
        for (int row = 0; row < kConsoleRows; ++row) {
            EXPECT_EQ(CellText(row, 0, kConsoleColumns), std::string(kConsoleColumns, 'x'))
                << "count " << c.count << " row " << row;
        }
        // The fill's 0x07 instead of the current 0x1F shows that the attribute was left alone too,
        // not just the character.
        EXPECT_EQ(CellAt(4, 10).attribute, 0x07) << "count " << c.count;
        EXPECT_EQ(machine::Cursor().row, 4) << "count " << c.count;
        EXPECT_EQ(machine::Cursor().column, c.expectedColumn) << "count " << c.count;
    }
    // WriteChars ends the same way.
    SetCursor(4, 10);
    // The count decides how much is written, not the terminating zero, so 0 writes nothing
    // although the text has three letters.
    WriteChars("abc", 0);
    EXPECT_EQ(CellText(4, 10, 3), "xxx");
    EXPECT_EQ(machine::Cursor().column, 10);
}

TEST_F(ConsoleTest, RepeatCharWritesAndMovesOn) {
    FillScreen('x', 0x07);
    SetAttribute(0x1F);
    SetCursor(4, 10);
    RepeatChar(0xC4, 5);
    // Reads one cell more on either side of the run, columns 9 and 15, to catch a write that
    // starts early or ends late.
    EXPECT_EQ(CellText(4, 9, 7), "x\xC4\xC4\xC4\xC4\xC4x");
    for (int column = 10; column < 15; ++column) EXPECT_EQ(CellAt(4, column).attribute, 0x1F);
    EXPECT_EQ(machine::Cursor().row, 4);
    EXPECT_EQ(machine::Cursor().column, 15);
}

TEST_F(ConsoleTest, WriteCharsWritesInCurrentAttribute) {
    FillScreen('x', 0x07);
    SetColors(14, 1, 1);
    SetCursor(2, 3);
    WriteChars("Hello", 5);
    EXPECT_EQ(CellText(2, 2, 7), "xHellox");
    for (int column = 3; column < 8; ++column) EXPECT_EQ(CellAt(2, column).attribute, 0x1E);
    EXPECT_EQ(CellAt(2, 8).attribute, 0x07);
    EXPECT_EQ(machine::Cursor().row, 2);
    EXPECT_EQ(machine::Cursor().column, 8);
}

TEST_F(ConsoleTest, WriteCharsToTheLastColumn) {
    // A run that ends on column 79 leaves the cursor at column 0 of its own
    // row, as the modulo rule of SetCursor gives.
    SetCursor(5, 77);
    WriteChars("abc", 3);
    EXPECT_EQ(CellText(5, 77, 3), "abc");
    EXPECT_EQ(machine::Cursor().row, 5);
    EXPECT_EQ(machine::Cursor().column, 0);
}

TEST_F(ConsoleTest, WriteCharsPastTheRowContinuesOnTheNextRow) {
    SetCursor(5, 78);
    WriteChars("abcd", 4);
    EXPECT_EQ(CellText(5, 78, 2), "ab");
    EXPECT_EQ(CellText(6, 0, 2), "cd");
    // Two characters went onto row 6, so the cursor follows them there. A run that exactly fills
    // its row, as in the test before, stays on that row at column 0.
    EXPECT_EQ(machine::Cursor().row, 6);
    EXPECT_EQ(machine::Cursor().column, 2);
    // At the end of the screen the rest is dropped, never written anywhere.
    FillScreen('x', 0x07);
    SetCursor(24, 78);
    WriteChars("abcd", 4);
    EXPECT_EQ(CellText(24, 78, 2), "ab");
    EXPECT_EQ(CellText(0, 0, 2), "xx");
}

TEST_F(ConsoleTest, DrawBoxUnfilled) {
    FillScreen('x', 0x07);
    SetColors(15, 1, 1);
    // The arguments are left, top, right, bottom and style, with both ends included: columns 10 to
    // 20 are 11 cells, which leaves 20 - 10 - 1 = 9 between the corners.
    DrawBox(10, 5, 20, 8, 0);
    const std::string inner(9, '\xC4');
    EXPECT_EQ(CellText(5, 10, 11), "\xDA" + inner + "\xBF");
    EXPECT_EQ(CellText(8, 10, 11), "\xC0" + inner + "\xD9");
    for (int row = 6; row <= 7; ++row) {
        // Thirteen cells from column 9 take in both sides and the cell beyond each, so a side
        // drawn one column off shows up.
        EXPECT_EQ(CellText(row, 9, 13), "x\xB3" + std::string(9, 'x') + "\xB3x") << "row " << row;
        EXPECT_EQ(CellAt(row, 10).attribute, 0x1F) << "row " << row;
        EXPECT_EQ(CellAt(row, 15).attribute, 0x07) << "interior left as it was, row " << row;
    }
    EXPECT_EQ(CellText(4, 10, 11), std::string(11, 'x'));
    EXPECT_EQ(CellText(9, 10, 11), std::string(11, 'x'));
    // The cursor ends after the bottom-right corner.
    EXPECT_EQ(machine::Cursor().row, 8);
    EXPECT_EQ(machine::Cursor().column, 21);
}

TEST_F(ConsoleTest, DrawBoxFilledBlanksTheInterior) {
    FillScreen('x', 0x07);
    SetColors(0, 7, 1);
    DrawBox(10, 5, 20, 8, 4);
    const std::string inner(9, '\xCD');
    EXPECT_EQ(CellText(5, 10, 11), "\xC9" + inner + "\xBB");
    EXPECT_EQ(CellText(8, 10, 11), "\xC8" + inner + "\xBC");
    for (int row = 6; row <= 7; ++row) {
        EXPECT_EQ(CellText(row, 10, 11), "\xBA" + std::string(9, ' ') + "\xBA") << "row " << row;
        // The interior is blanked in the colours of the frame, so all eleven columns must carry
        // 0x70, not the 0x07 of the fill.
        for (int column = 10; column <= 20; ++column) {
            EXPECT_EQ(CellAt(row, column).attribute, 0x70) << row << "," << column;
        }
    }
}

TEST_F(ConsoleTest, DrawBoxStyles) {
    struct Case {
        int16_t style;
        const char* top;
        const char* middle;
        const char* bottom;
    };
    // A 3 by 3 box has one interior cell, and that cell tells the fill flag apart. Styles 2 and 5
    // both draw a frame of spaces, but 2 keeps the 'x' and 5 blanks it. The styles 6 and -1 lie
    // outside the table at either end.
    const Case cases[] = {
        {0, "\xDA\xC4\xBF", "\xB3x\xB3", "\xC0\xC4\xD9"},
        {1, "\xC9\xCD\xBB", "\xBAx\xBA", "\xC8\xCD\xBC"},
        {2, "   ", " x ", "   "},
        {3, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
        {4, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
        {5, "   ", "   ", "   "},
        {6, "\xDA\xC4\xBF", "\xB3x\xB3", "\xC0\xC4\xD9"},  // unknown styles draw style 0
        {-1, "\xDA\xC4\xBF", "\xB3x\xB3", "\xC0\xC4\xD9"},
    };
    for (const Case& c : cases) {
        FillScreen('x', 0x07);
        DrawBox(0, 0, 2, 2, c.style);
        EXPECT_EQ(CellText(0, 0, 3), c.top) << "style " << c.style;
        EXPECT_EQ(CellText(1, 0, 3), c.middle) << "style " << c.style;
        EXPECT_EQ(CellText(2, 0, 3), c.bottom) << "style " << c.style;
    }
}

TEST_F(ConsoleTest, DrawBoxNoHorizontalEdges) {
    // right = left + 1: w = 0, so only the corners and the sides.
    FillScreen('x', 0x07);
    // Style 3 fills, but with 11 - 10 - 1 = 0 interior columns there is nothing to blank; a fill
    // of even one cell would damage a side or a neighbour.
    DrawBox(10, 5, 11, 8, 3);
    EXPECT_EQ(CellText(5, 9, 4), "x\xDA\xBFx");
    EXPECT_EQ(CellText(6, 9, 4), "x\xB3\xB3x");
    EXPECT_EQ(CellText(7, 9, 4), "x\xB3\xB3x");
    EXPECT_EQ(CellText(8, 9, 4), "x\xC0\xD9x");
    EXPECT_EQ(machine::Cursor().row, 8);
    EXPECT_EQ(machine::Cursor().column, 12);
}

TEST_F(ConsoleTest, DrawBoxNoSideRows) {
    // bottom = top + 1: the two edges and the corners only.
    FillScreen('x', 0x07);
    // The same limit for rows: 6 - 5 - 1 = 0, so neither sides nor fill may touch the two edges.
    DrawBox(10, 5, 14, 6, 4);
    EXPECT_EQ(CellText(4, 10, 5), "xxxxx");
    EXPECT_EQ(CellText(5, 10, 5), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(CellText(6, 10, 5), "\xC8\xCD\xCD\xCD\xBC");
    EXPECT_EQ(CellText(7, 10, 5), "xxxxx");
}

TEST_F(ConsoleTest, DrawBoxAtTheRightEdge) {
    // The cursor after a corner on column 79 wraps to column 0 of that row.
    DrawBox(70, 20, 79, 24, 0);
    // The top-right corner on column 79 sends the cursor back to column 0 of row 20, so what is
    // drawn next cannot simply carry on from the cursor. The last corner arriving at (24, 79)
    // shows that its position was set afresh.
    EXPECT_EQ(CellAt(24, 79).character, 0xD9);
    EXPECT_EQ(CellAt(20, 79).character, 0xBF);
    EXPECT_EQ(machine::Cursor().row, 24);
    EXPECT_EQ(machine::Cursor().column, 0);
}

TEST_F(ConsoleTest, ClearRectBlanksInCurrentAttribute) {
    FillScreen('x', 0x07);
    SetColors(7, 1, 1);
    ClearRect(5, 2, 9, 4);
    // Covers the rectangle and a margin of one cell around it, which proves that all four bounds
    // are inclusive and that nothing beyond them changes.
    for (int row = 1; row <= 5; ++row) {
        for (int column = 4; column <= 10; ++column) {
            bool inside = row >= 2 && row <= 4 && column >= 5 && column <= 9;
            EXPECT_EQ(CellAt(row, column).character, inside ? ' ' : 'x') << row << "," << column;
            EXPECT_EQ(CellAt(row, column).attribute, inside ? 0x17 : 0x07) << row << "," << column;
        }
    }
}

TEST_F(ConsoleTest, ClearRectOffTheScreenIsCut) {
    FillScreen('x', 0x07);
    // Cut to columns 75 to 79 and rows 23 to 24. The part on the screen is still cleared, unlike a
    // rectangle wholly outside.
    ClearRect(75, 23, 200, 40);
    EXPECT_EQ(CellText(23, 74, 6), "x     ");
    EXPECT_EQ(CellText(24, 74, 6), "x     ");
    EXPECT_EQ(CellText(22, 75, 5), "xxxxx");
    ClearRect(-5, -5, 1, 0);
    EXPECT_EQ(CellText(0, 0, 3), "  x");
    EXPECT_EQ(CellText(1, 0, 3), "xxx");
    // Wholly outside, or inverted: nothing.
    FillScreen('x', 0x07);
    ClearRect(80, 0, 90, 24);
    // Right lies left of left here; the bounds are not swapped, so the rectangle counts as empty.
    ClearRect(10, 10, 5, 12);
    ClearRect(0, 25, 79, 30);
    for (int row = 0; row < kConsoleRows; ++row) {
        EXPECT_EQ(CellText(row, 0, kConsoleColumns), std::string(kConsoleColumns, 'x'))
            << "row " << row;
    }
}

TEST_F(ConsoleTest, ClearRowsAndClearScreen) {
    FillScreen('x', 0x07);
    SetColors(7, 0, 0);
    ClearRows(22, 22);
    EXPECT_EQ(CellText(21, 0, 80), std::string(80, 'x'));
    EXPECT_EQ(CellText(22, 0, 80), std::string(80, ' '));
    // 7 on 0 reversed is 0 on 7, hence 0x70: a clear uses the built attribute and so follows the
    // reversal.
    EXPECT_EQ(CellAt(22, 40).attribute, 0x70);
    EXPECT_EQ(CellText(23, 0, 80), std::string(80, 'x'));
    SetColors(7, 1, 1);
    ClearScreen();
    for (int row = 0; row < kConsoleRows; ++row) {
        EXPECT_EQ(CellText(row, 0, 80), std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(CellAt(row, 0).attribute, 0x17) << "row " << row;
        EXPECT_EQ(CellAt(row, 79).attribute, 0x17) << "row " << row;
    }
}

// Starts with three entries in the screen history, screens_[2] being the newest. The entries point
// at the fixture's own members, which live as long as the test.
class HistoryTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        for (Screen& screen : screens_) PushScreenHistory(&screen);
        // Exactly three also means that the base SetUp left the history empty. A fatal failure
        // here makes GoogleTest skip the test body.
        ASSERT_EQ(ScreenHistoryDepth(), 3);
    }
    Screen screens_[3];
};

TEST_F(HistoryTest, WholeScreenClearKeepsTheNewest) {
    ClearRows(0, 24);
    ASSERT_EQ(ScreenHistoryDepth(), 1);
    EXPECT_EQ(ScreenHistory->screen, &screens_[2]);
    // The same area given as a rectangle. With one entry left there is nothing older to drop, and
    // the newest must survive again.
    ClearRect(0, 0, 79, 24);
    EXPECT_EQ(ScreenHistoryDepth(), 1);
}

TEST_F(HistoryTest, ClearScreenEmptiesTheHistory) {
    // Unlike ClearRows(0, 24), which covers the same cells, this drops the newest entry as well.
    ClearScreen();
    EXPECT_EQ(ScreenHistoryDepth(), 0);
    EXPECT_EQ(ScreenHistory, nullptr);
}

TEST_F(HistoryTest, SmallerClearsLeaveTheHistory) {
    // The last two rectangles cover the whole screen once cut to it, yet they leave the history
    // alone: the coordinates as passed must be exactly 0, 0, 79, 24.
    const int16_t rects[][4] = {{0, 0, 79, 23},  {1, 0, 79, 24},  {0, 1, 79, 24}, {0, 0, 78, 24},
                                {10, 8, 69, 16}, {0, 0, 200, 40}, {-1, 0, 79, 24}};
    for (const auto& r : rects) {
        ClearRect(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(ScreenHistoryDepth(), 3) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
    }
    ClearRows(0, 23);
    ClearRows(1, 24);
    EXPECT_EQ(ScreenHistoryDepth(), 3);
}

TEST_F(HistoryTest, HelpActiveLeavesTheHistory) {
    EnterHelp();
    FillScreen('x', 0x07);
    ClearRows(0, 24);
    EXPECT_EQ(ScreenHistoryDepth(), 3);
    // While help is active, even the call that otherwise empties the history keeps all three
    // entries.
    ClearScreen();
    EXPECT_EQ(ScreenHistoryDepth(), 3);
    // The screen is blanked all the same.
    EXPECT_EQ(CellText(12, 0, 80), std::string(80, ' '));
    LeaveHelp();
}

TEST_F(ConsoleTest, ScrollRectUpAndDown) {
    // Row r holds three letters 'a' + r and the digit r.
    auto fillRows = [] {
        FillScreen(' ', 0x07);
        for (int row = 0; row < 5; ++row) {
            // Four characters without a terminating zero, which is fine because WriteChars goes by
            // its count.
            char line[4] = {static_cast<char>('a' + row), static_cast<char>('a' + row),
                            static_cast<char>('a' + row), static_cast<char>('0' + row)};
            SetCursor(static_cast<int16_t>(row), 0);
            WriteChars(line, 4);
        }
    };
    fillRows();
    // Set after the rows are written, so the old cells carry 0x07 and the row blanked by the
    // scroll stands out with 0x17.
    SetColors(7, 1, 1);
    // Moves columns 0 to 2 of rows 1 to 3 up by one: row 1 takes "ccc", row 2 takes "ddd", row 3
    // is blanked and "bbb" is lost. The digits in column 3 lie outside and stay, so each still
    // names its own row.
    ScrollRectUp(0, 1, 2, 3);
    EXPECT_EQ(CellText(0, 0, 4), "aaa0");
    EXPECT_EQ(CellText(1, 0, 4), "ccc1");
    EXPECT_EQ(CellText(2, 0, 4), "ddd2");
    EXPECT_EQ(CellText(3, 0, 4), "   3");
    EXPECT_EQ(CellAt(3, 0).attribute, 0x17);
    EXPECT_EQ(CellAt(3, 3).attribute, 0x07);
    EXPECT_EQ(CellText(4, 0, 4), "eee4");

    fillRows();
    // In the other direction row 1 is blanked and "ddd" is lost. Finding "ccc" in row 3 and "bbb"
    // in row 2 shows that no row was overwritten before it had been copied.
    ScrollRectDown(0, 1, 2, 3);
    EXPECT_EQ(CellText(0, 0, 4), "aaa0");
    EXPECT_EQ(CellText(1, 0, 4), "   1");
    EXPECT_EQ(CellAt(1, 2).attribute, 0x17);
    EXPECT_EQ(CellText(2, 0, 4), "bbb2");
    EXPECT_EQ(CellText(3, 0, 4), "ccc3");
    EXPECT_EQ(CellText(4, 0, 4), "eee4");
}

TEST_F(ConsoleTest, InitScreenFirstAndLaterCalls) {
    // Puts the machine in another mode first, so that mode 3 afterwards can only come from
    // InitScreen.
    bios::VideoSetMode(7);
    FillScreen('x', 0x07);
    SetAllForegrounds(7);
    SetAllBackgrounds(1);
    // Must be the first InitScreen since the fixture's set-up, as later calls skip the mode and
    // the cursor shape. The colours come from the slots set above, 7 on 1, giving 0x17.
    InitScreen();
    EXPECT_EQ(machine::VideoMode(), 3);
    EXPECT_FALSE(machine::Cursor().visible);
    EXPECT_EQ(machine::Cursor().shape, kHiddenCursorShape);
    EXPECT_EQ(machine::Cursor().row, 1);
    EXPECT_EQ(machine::Cursor().column, 1);
    EXPECT_EQ(CurrentAttribute, 0x17);
    for (int row = 0; row < kConsoleRows; ++row) {
        EXPECT_EQ(CellText(row, 0, 80), std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(CellAt(row, 50).attribute, 0x17) << "row " << row;
    }
    ShowCursor(1);
    const uint16_t modeShape = machine::Cursor().shape;
    EXPECT_TRUE(machine::Cursor().visible);
    EXPECT_NE(modeShape, kHiddenCursorShape);

    // A later call neither sets the mode nor takes the shape again; it
    // builds the normal attribute, clears and puts the cursor at (1, 1).
    bios::VideoSetMode(7);
    // A shape set behind the console's back: it must survive the second InitScreen, and ShowCursor
    // must not take it for the saved one.
    bios::VideoSetCursorShape(0x0B0C);
    FillScreen('x', 0x07);
    // Reversed, this is 0x24. The 0x42 after InitScreen shows that it returns to normal
    // orientation and keeps the current colours instead of reloading 7 on 1 from the slots.
    SetColors(2, 4, 0);
    SetCursor(10, 10);
    InitScreen();
    EXPECT_EQ(machine::VideoMode(), 7);
    EXPECT_EQ(machine::Cursor().shape, 0x0B0C);
    EXPECT_EQ(CurrentAttribute, 0x42);
    EXPECT_EQ(CellAt(12, 12).character, ' ');
    EXPECT_EQ(CellAt(12, 12).attribute, 0x42);
    EXPECT_EQ(machine::Cursor().row, 1);
    EXPECT_EQ(machine::Cursor().column, 1);
    ShowCursor(0);
    EXPECT_FALSE(machine::Cursor().visible);
    ShowCursor(1);
    // ShowCursor brings back the shape saved by the first InitScreen, not the 0x0B0C that was in
    // force before hiding.
    EXPECT_EQ(machine::Cursor().shape, modeShape);
}

}  // namespace
