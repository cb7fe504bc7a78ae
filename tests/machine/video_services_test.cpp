// The video BIOS services on the 80x25 cell buffer: mode, cursor, scrolling
// and blanking, writing with a count, teletype, and the screen read back.
#include <gtest/gtest.h>

#include "machine/video_bios.h"
#include "machine/video_memory.h"
#include "../support/video_keys_fixture.h"

namespace {

using machine::Cell;
using machine::internal::kVisibleCells;
using machine::internal::TextMemory;

// Calls the video services and checks the cells, attributes and cursor they leave in the machine.
// The fixture boots a machine for each of its tests and fills the text memory past the visible
// page with this value, which differs from the blanks and letters the tests write. TearDown then
// looks for changes there, so an overrun is caught even by a test that does not expect one. A test
// whose mode set clears the memory must call MarkHiddenMemory again before it ends. The adapter
// test at the end stands outside the fixture and boots its own machines.
constexpr uint8_t kSentinel = 0xEE;

class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig()));
        MarkHiddenMemory();
    }
    // Text memory past the visible page: no service but a mode set (which
    // clears all of it, as the BIOS does) may change it.
    static void MarkHiddenMemory() {
        for (unsigned i = kVisibleCells; i < machine::internal::kTextMemoryCells; ++i) {
            TextMemory()[i] = Cell{kSentinel, kSentinel};
        }
    }
    void TearDown() override {
        for (unsigned i = kVisibleCells; i < machine::internal::kTextMemoryCells; ++i) {
            // The assertion leaves at the first changed cell, so a long overrun gives one message
            // with its starting cell.
            ASSERT_EQ(TextMemory()[i].character, kSentinel) << "cell " << i << " was touched";
            ASSERT_EQ(TextMemory()[i].attribute, kSentinel) << "cell " << i << " was touched";
        }
    }
    // Cells lie row by row, so row 3, column 0 is cell 240. Nothing checks the range: callers keep
    // to rows 0 to 24 and columns 0 to 79.
    static const Cell& At(int row, int column) { return machine::ScreenCells()[row * 80 + column]; }
    // Fills the screen with the letters of the row ('a' + row), attribute 0x1F.
    static void FillRows() {
        for (int row = 0; row < 25; ++row) {
            // The write starts at the cursor and does not move it, so each row needs its own
            // positioning. The cursor is left at row 24, column 0, and tests that depend on it set
            // it again.
            bios::VideoSetCursorPosition(0, static_cast<uint8_t>(row), 0);
            bios::VideoWriteCharAttr(0, static_cast<uint8_t>('a' + row), 0x1F, 80);
        }
    }
};

TEST_F(VideoTest, SetModeClearsAndHomesTheCursor) {
    FillRows();
    bios::VideoSetCursorPosition(0, 5, 5);
    bios::VideoSetMode(3);
    // This is the first cell past the visible page; a blank here instead of the sentinel shows
    // that the clearing went beyond the screen.
    EXPECT_EQ(TextMemory()[kVisibleCells].character, ' ');
    MarkHiddenMemory();
    EXPECT_EQ(machine::VideoMode(), 3);
    EXPECT_EQ(At(10, 10).character, ' ');
    EXPECT_EQ(At(10, 10).attribute, 0x07);
    EXPECT_EQ(machine::Cursor().row, 0);
    EXPECT_EQ(machine::Cursor().column, 0);
    // The high byte is the cursor's first scan line and the low byte its last, here 6 and 7.
    EXPECT_EQ(machine::Cursor().shape, 0x0607);
    uint8_t columns = 0;
    // Starts at a value other than 0, so that the check below proves the call stored the page.
    uint8_t page = 9;
    EXPECT_EQ(bios::VideoGetMode(&columns, &page), 3);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(page, 0);
}

TEST_F(VideoTest, SetModeWithBitSevenKeepsTheScreen) {
    FillRows();
    // 0x83 is mode 3 with bit 7 set, and the mode reads back without that bit. The hidden cells
    // are not marked again, so TearDown also proves that they were kept.
    bios::VideoSetMode(0x83);
    EXPECT_EQ(machine::VideoMode(), 3);
    EXPECT_EQ(At(3, 3).character, 'd');
}

TEST_F(VideoTest, CursorPositionIsClippedToTheScreen) {
    struct Case {
        uint8_t row, column;
        int wantRow, wantColumn;
    } cases[] = {
        {0, 0, 0, 0}, {24, 79, 24, 79}, {25, 80, 24, 79}, {3, 200, 3, 79}, {255, 255, 24, 79},
    };
    // Row and column are clipped separately: 3,200 keeps its row and becomes 3,79, while 25,80 is
    // one too far in both and becomes 24,79.
    for (const Case& c : cases) {
        bios::VideoSetCursorPosition(0, c.row, c.column);
        uint8_t row = 0, column = 0;
        bios::VideoGetCursor(0, &row, &column, nullptr);
        // The casts make the message print numbers, since a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(row, c.wantRow) << int(c.row) << "," << int(c.column);
        EXPECT_EQ(column, c.wantColumn) << int(c.row) << "," << int(c.column);
    }
    // Only page 0 exists: setting another page's cursor changes nothing.
    bios::VideoSetCursorPosition(0, 4, 4);
    bios::VideoSetCursorPosition(1, 9, 9);
    EXPECT_EQ(machine::Cursor().row, 4);
    EXPECT_EQ(machine::Cursor().column, 4);
}

TEST_F(VideoTest, WriteCharAttrRepeatsWithoutMovingTheCursor) {
    bios::VideoSetCursorPosition(0, 2, 78);
    // Five cells from row 2, column 78 are cells 238 to 242: the last two of row 2 and the first
    // three of row 3.
    bios::VideoWriteCharAttr(0, 'x', 0x4E, 5);
    EXPECT_EQ(At(2, 78).character, 'x');
    EXPECT_EQ(At(2, 79).attribute, 0x4E);
    EXPECT_EQ(At(3, 0).character, 'x');  // runs on into the next row
    EXPECT_EQ(At(3, 2).character, 'x');
    EXPECT_EQ(At(3, 3).character, ' ');
    EXPECT_EQ(At(2, 77).character, ' ');
    EXPECT_EQ(machine::Cursor().row, 2);
    EXPECT_EQ(machine::Cursor().column, 78);
    // A count of 0 writes nothing, so the 'x' stays.
    bios::VideoWriteCharAttr(0, 'y', 0x07, 0);
    EXPECT_EQ(At(2, 78).character, 'x');
}

TEST_F(VideoTest, WriteCharAttrStopsAtTheLastCell) {
    bios::VideoSetCursorPosition(0, 24, 78);
    // Only cells 1998 and 1999 remain from here, so the count of 65535 must be cut to 2.
    bios::VideoWriteCharAttr(0, 'z', 0x70, 0xFFFF);
    EXPECT_EQ(At(24, 78).character, 'z');
    EXPECT_EQ(At(24, 79).character, 'z');
    EXPECT_EQ(At(0, 0).character, ' ');  // nothing wraps round to the top
    // TearDown checks the memory after the page.
}

TEST_F(VideoTest, WriteOnAnotherPageDoesNothing) {
    bios::VideoWriteCharAttr(1, 'q', 0x07, 10);
    EXPECT_EQ(At(0, 0).character, ' ');
}

// After FillRows, rows 2 to 6 hold 'c' to 'g'. Up 1 therefore brings 'd' into row 2 and blanks row
// 5, while down 1 blanks row 2 and brings 'e' into row 5. Zero lines, or more lines than the
// rectangle has rows, blank all of it.
TEST_F(VideoTest, ScrollUpAndDownMoveTheRectangleOnly) {
    struct Case {
        const char* name;
        bool up;
        uint8_t lines;
        // rows 2..5, columns 10..19: what row 2, row 5 and row 6 show after
        char row2, row5, row6;
        char outside;  // column 9 of row 3
    } cases[] = {
        {"up 1", true, 1, 'd', ' ', 'g', 'd'},
        {"up 2", true, 2, 'e', ' ', 'g', 'd'},
        {"down 1", false, 1, ' ', 'e', 'g', 'd'},
        {"blank", true, 0, ' ', ' ', 'g', 'd'},
        {"more lines than rows", false, 9, ' ', ' ', 'g', 'd'},
    };
    for (const Case& c : cases) {
        // Each case needs fresh rows, because the scroll before it changed the rectangle.
        FillRows();
        if (c.up) {
            // The arguments after the attribute are top, left, bottom and right, with both ends
            // included.
            bios::VideoScrollUp(c.lines, 0x30, 2, 10, 5, 19);
        } else {
            bios::VideoScrollDown(c.lines, 0x30, 2, 10, 5, 19);
        }
        EXPECT_EQ(At(2, 10).character, c.row2) << c.name;
        EXPECT_EQ(At(5, 19).character, c.row5) << c.name;
        EXPECT_EQ(At(6, 10).character, c.row6) << c.name;
        EXPECT_EQ(At(3, 9).character, c.outside) << c.name;
        // Columns 9 and 20 are the neighbours on either side of the rectangle, so both must keep
        // the 'd' of row 3.
        EXPECT_EQ(At(3, 20).character, c.outside) << c.name;
    }
}

TEST_F(VideoTest, NewLinesAreBlankInTheGivenAttribute) {
    FillRows();
    bios::VideoScrollUp(1, 0x4F, 0, 0, 24, 79);
    EXPECT_EQ(At(0, 0).character, 'b');
    EXPECT_EQ(At(24, 0).character, ' ');
    EXPECT_EQ(At(24, 79).attribute, 0x4F);
    // Row 23 now holds the old row 24 with its own attribute; only the row that became free takes
    // 0x4F.
    EXPECT_EQ(At(23, 0).attribute, 0x1F);
}

TEST_F(VideoTest, RectanglesAreClippedAndInvertedOnesDoNothing) {
    FillRows();
    // Clipping leaves rows 20 to 24 and columns 70 to 79. The checks below take two blanked
    // corners and the nearest cells above and to the left.
    bios::VideoScrollUp(0, 0x07, 20, 70, 200, 250);  // runs off the screen
    EXPECT_EQ(At(24, 79).character, ' ');
    EXPECT_EQ(At(20, 70).character, ' ');
    EXPECT_EQ(At(19, 79).character, 't');
    EXPECT_EQ(At(20, 69).character, 'u');
    FillRows();
    // Zero lines would blank the whole rectangle, so if one of these four calls were carried out
    // on the screen, the loop below would find a cell without its row's letter.
    bios::VideoScrollUp(0, 0x07, 5, 10, 4, 20);   // bottom above top
    bios::VideoScrollDown(0, 0x07, 5, 10, 6, 9);  // right left of left
    bios::VideoScrollUp(0, 0x07, 30, 0, 40, 79);  // entirely below the screen
    bios::VideoScrollUp(0, 0x07, 0, 90, 24, 99);  // entirely to the right
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(At(row, column).character, 'a' + row) << row << "," << column;
        }
    }
}

TEST_F(VideoTest, TeletypeWritesAdvancesAndKeepsAttributes) {
    FillRows();
    bios::VideoSetCursorPosition(0, 1, 0);
    for (const char* p = "Hi"; *p; ++p) {
        bios::VideoTeletype(static_cast<uint8_t>(*p), 0, 0x4E);
    }
    EXPECT_EQ(At(1, 0).character, 'H');
    EXPECT_EQ(At(1, 1).character, 'i');
    EXPECT_EQ(At(1, 1).attribute, 0x1F);  // text modes keep the cell's attribute
    // Unlike the write with a count, teletype moves the cursor on by one for each character.
    EXPECT_EQ(machine::Cursor().column, 2);
    bios::VideoTeletype('\b', 0, 7);
    EXPECT_EQ(machine::Cursor().column, 1);
    bios::VideoTeletype('\r', 0, 7);
    EXPECT_EQ(machine::Cursor().column, 0);
    bios::VideoTeletype('\b', 0, 7);  // backspace stops at column 0
    EXPECT_EQ(machine::Cursor().column, 0);
    bios::VideoTeletype('\n', 0, 7);
    EXPECT_EQ(machine::Cursor().row, 2);
    EXPECT_EQ(machine::Cursor().column, 0);
}

TEST_F(VideoTest, TeletypeWrapsAndScrollsAtTheBottom) {
    FillRows();
    bios::VideoSetCursorPosition(0, 24, 79);
    // The '!' lands at row 24, column 79 and the cursor would pass to row 25, so the screen
    // scrolls: the '!' moves to row 23 and the cursor stays on row 24 at column 0.
    bios::VideoTeletype('!', 0, 7);
    // The last cell written, then the screen moved up one line.
    EXPECT_EQ(At(23, 79).character, '!');
    EXPECT_EQ(At(0, 0).character, 'b');
    EXPECT_EQ(At(24, 0).character, ' ');
    EXPECT_EQ(At(24, 0).attribute, 0x1F);  // the attribute under the cursor
    EXPECT_EQ(machine::Cursor().row, 24);
    EXPECT_EQ(machine::Cursor().column, 0);
}

TEST_F(VideoTest, BellBeepsAndWritesNothing) {
    // Compared by difference, so the test does not depend on the count starting at zero.
    int before = machine::BeepCount();
    bios::VideoSetCursorPosition(0, 0, 0);
    bios::VideoTeletype(7, 0, 7);
    EXPECT_EQ(machine::BeepCount(), before + 1);
    EXPECT_EQ(At(0, 0).character, ' ');
    EXPECT_EQ(machine::Cursor().column, 0);
}

// Bit 5 of the high byte switches the cursor off. It is set in 0x2000 and 0x2020 and clear in
// 0x0607 and 0x000D. The shape reads back unchanged either way, so a program can save and restore
// a hidden cursor.
TEST_F(VideoTest, CursorShapeHidesAndShows) {
    struct Case {
        uint16_t shape;
        bool visible;
    } cases[] = {{0x2000, false}, {0x2020, false}, {0x0607, true}, {0x000D, true}};
    for (const Case& c : cases) {
        bios::VideoSetCursorShape(c.shape);
        uint16_t shape = 0;
        bios::VideoGetCursor(0, nullptr, nullptr, &shape);
        EXPECT_EQ(shape, c.shape);
        EXPECT_EQ(machine::Cursor().visible, c.visible) << std::hex << c.shape;
    }
}

TEST_F(VideoTest, SelectPageKeepsPageZero) {
    // The request for page 3 is ignored, since page 0 is the only one.
    bios::VideoSelectPage(3);
    uint8_t page = 9;
    bios::VideoGetMode(nullptr, &page);
    EXPECT_EQ(page, 0);
}

TEST_F(VideoTest, ScreenTextIsUtf8WithoutTrailingBlanks) {
    bios::VideoSetCursorPosition(0, 0, 0);
    // 0xC9 and 0xCD are double-line box characters in code page 437, which become U+2554 and
    // U+2550.
    bios::VideoWriteCharAttr(0, 0xC9, 0x07, 1);
    bios::VideoSetCursorPosition(0, 0, 1);
    bios::VideoWriteCharAttr(0, 0xCD, 0x07, 2);
    bios::VideoSetCursorPosition(0, 1, 3);
    bios::VideoWriteCharAttr(0, 'A', 0x07, 1);
    bios::VideoSetCursorPosition(0, 2, 0);
    bios::VideoWriteCharAttr(0, 0, 0x07, 5);  // byte 0 shows as a blank
    std::string text = machine::ScreenText();
    // Blanks before the 'A' are kept and those after it dropped; the row of zero bytes shrinks to
    // a bare newline.
    std::string want = "\u2554\u2550\u2550\n   A\n\n";
    EXPECT_EQ(text.substr(0, want.size()), want);
    int lines = 0;
    for (char c : text) {
        lines += c == '\n';
    }
    // Empty rows still give a line each, so line numbers in the text match screen rows.
    EXPECT_EQ(lines, 25);
}

TEST_F(VideoTest, ScreenAttributesAreHexRows) {
    bios::VideoSetCursorPosition(0, 0, 1);
    bios::VideoWriteCharAttr(0, 'x', 0x1E, 1);
    std::string attributes = machine::ScreenAttributes();
    EXPECT_EQ(attributes.substr(0, 9), "07 1E 07 ");
    size_t firstLine = attributes.find('\n');
    // A cell takes two hex digits and a separator, and the last separator of a row is the newline:
    // 80 * 3 - 1 = 239.
    EXPECT_EQ(firstLine, 80u * 3 - 1);
    EXPECT_EQ(attributes.size(), 25u * 80 * 3);
}

TEST(VideoInitialMode, ColourAndMonochromeProfiles) {
    struct Case {
        machine::Adapter adapter;
        uint8_t mode;
    } cases[] = {{machine::Adapter::kVga, 3},          {machine::Adapter::kCga, 3},
                 {machine::Adapter::kMono, 7},         {machine::Adapter::kHercules, 7},
                 {machine::Adapter::kHerculesPlus, 7}, {machine::Adapter::kNone, 3}};
    for (const Case& c : cases) {
        // Boots anew for each adapter, as the starting mode is chosen then: 7 for the three
        // monochrome ones, 3 for the rest, including no adapter.
        ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(c.adapter)));
        EXPECT_EQ(machine::VideoMode(), c.mode) << static_cast<int>(c.adapter);
    }
}

}  // namespace
