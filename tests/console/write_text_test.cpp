// WriteText: its inline codes, variable values, colour codes, long runs and
// every odd text a user can type.
#include <gtest/gtest.h>

#include <string>

#include "console/text_output.h"
#include "console_fixture.h"
#include "inf/symbols.h"
#include "machine/machine.h"

namespace {

using console_test::CellAt;
using console_test::CellText;
using console_test::FillScreen;

constexpr int kTestVariableCount = 26;

// A variable table of the test's own, put where the script engine keeps its
// table, so that %nnn finds these values.
class WriteTextTest : public console_test::ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        for (int i = 0; i < kTestVariableCount; ++i) {
            records_[i].value = nullptr;
            table_[i] = &records_[i];
        }
        savedTable_ = Variables;
        savedCount_ = VariableCount;
        UseVariableTable(table_, kTestVariableCount);
        FillScreen('.', 0x07);
        SetColors(7, 1, 1);
    }
    void TearDown() override { UseVariableTable(savedTable_, savedCount_); }
    void SetValue(int index, const char* text) {
        storage_[index] = text;
        records_[index].value = storage_[index].data();
    }
    // The text written from (0, 0), up to the first untouched cell.
    std::string Written(int row = 0) {
        std::string text;
        for (int column = 0; column < kConsoleColumns; ++column) {
            if (CellAt(row, column).character == '.')
                break;
            text += static_cast<char>(CellAt(row, column).character);
        }
        return text;
    }

    Variable records_[kTestVariableCount];
    Variable* table_[kTestVariableCount];
    std::string storage_[kTestVariableCount];
    Variable** savedTable_ = nullptr;
    int16_t savedCount_ = 0;
};

struct TextCase {
    const char* name;
    const char* text;
    const char* shown;
};

TEST_F(WriteTextTest, Codes) {
    SetValue(0, "A:\\");
    SetValue(5, "C:\\CV\\");
    SetValue(9, "50%%");
    SetValue(10, "x%005y");  // a reference inside a value acts
    SetValue(11, "me%011");  // a value that names itself
    SetValue(12, "^^top^");
    SetValue(13, "C:\\A%005\\");  // a typed path
    SetValue(14, "");
    const TextCase cases[] = {
        {"plain", "Hello", "Hello"},
        {"percent pair", "100%% sure", "100% sure"},
        {"caret pair", "a^^b", "a^b"},
        {"pairs never start a code", "%%005^^1", "%005^1"},
        {"three pairs", "%%%%%%", "%%%"},
        {"variable", "[%005]", "[C:\\CV\\]"},
        {"variable zero", "%000x", "A:\\x"},
        {"two variables", "%000%005", "A:\\C:\\CV\\"},
        {"variable without value", "<%007>", "<>"},
        {"empty value", "<%014>", "<>"},
        {"variable beyond the table", "<%500>", "<>"},
        {"largest number", "<%999>", "<>"},
        {"percent pair in a value acts", "%009", "50%"},
        {"reference in a value acts", "%010", "xC:\\CV\\y"},
        // Eight values deep the reference is written as it stands.
        {"value naming itself", "%011", "memememememememe%011"},
        {"caret codes in a value act", "%012", "^top^"},
        {"typed path with a percent", "%013", "C:\\AC:\\CV\\\\"},
        {"percent and two digits", "%12x", "%12x"},
        {"percent and one digit at the end", "a%1", "a%1"},
        {"percent and a letter", "%x", "%x"},
        {"percent at the end", "50%", "50%"},
        {"percent before a code", "%^1x", "%x"},
        {"caret and a letter", "^a", "^a"},
        {"caret at the end", "x^", "x^"},
        {"caret and a space", "^ ", "^ "},
        {"caret before a percent pair", "^%%", "^%"},
        {"digits after a colour code", "^1234", "234"},
    };
    for (const TextCase& c : cases) {
        FillScreen('.', 0x07);
        SetCursor(0, 0);
        WriteText(c.text);
        EXPECT_EQ(Written(), c.shown) << c.name;
        EXPECT_EQ(machine::Cursor().column, static_cast<int>(std::string(c.shown).size()))
            << c.name;
    }
}

TEST_F(WriteTextTest, NullTextWritesNothing) {
    SetCursor(3, 4);
    WriteText(nullptr);
    WriteText("");
    EXPECT_EQ(CellText(3, 0, 10), "..........");
    EXPECT_EQ(machine::Cursor().row, 3);
    EXPECT_EQ(machine::Cursor().column, 4);
}

TEST_F(WriteTextTest, NoVariableTableAtAll) {
    UseVariableTable(nullptr, 0);
    SetCursor(0, 0);
    WriteText("a%003b");
    EXPECT_EQ(Written(), "ab");
}

TEST_F(WriteTextTest, ControlCharactersAreGlyphs) {
    // A newline does not move to the next row: its glyph is shown.
    SetCursor(2, 0);
    WriteText("end\n");
    EXPECT_EQ(CellText(2, 0, 4), "end\n");
    EXPECT_EQ(CellText(3, 0, 1), ".");
    EXPECT_EQ(machine::Cursor().row, 2);
    EXPECT_EQ(machine::Cursor().column, 4);
    SetCursor(4, 0);
    WriteText("\t\r\x01\xFF");
    EXPECT_EQ(CellText(4, 0, 4), "\t\r\x01\xFF");
}

TEST_F(WriteTextTest, ColourCodeZero) {
    SetColorSlot(kSlotScreen, {7, 1});
    SetNumberedColor(2, {14, 4});
    // Without screen colours of its own, slot 1 is in force after ^0.
    SetScreenColors({0xFF, 0xFF});
    SetColors(0, 7, 0);
    SetCursor(0, 0);
    WriteText("a^2b^0c");
    EXPECT_EQ(CellAt(0, 0).attribute, 0x07);
    EXPECT_EQ(CellAt(0, 1).attribute, 0x4E);
    EXPECT_EQ(CellAt(0, 2).attribute, 0x17);
    int16_t normal = 0;
    GetColors(nullptr, nullptr, &normal);
    EXPECT_EQ(normal, 1);

    // With screen colours, ^0 returns to them.
    SetScreenColors({15, 2});
    SetColors(0, 7, 1);
    SetCursor(1, 0);
    WriteText("a^2b^0c");
    EXPECT_EQ(CellAt(1, 0).attribute, 0x70);
    EXPECT_EQ(CellAt(1, 1).attribute, 0x4E);
    EXPECT_EQ(CellAt(1, 2).attribute, 0x2F);

    // Only one component of its own: the other comes from slot 1.
    SetScreenColors({0xFF, 5});
    SetColors(0, 7, 1);
    SetCursor(2, 0);
    WriteText("^0x");
    EXPECT_EQ(CellAt(2, 0).attribute, 0x57);
}

TEST_F(WriteTextTest, NumberedColours) {
    for (int d = 1; d <= 9; ++d) SetNumberedColor(d, {static_cast<uint8_t>(d + 6), 0});
    for (int d = 1; d <= 9; ++d) {
        char text[] = "^dx";
        text[1] = static_cast<char>('0' + d);
        SetColors(7, 1, 1);
        SetCursor(static_cast<int16_t>(d), 0);
        WriteText(text);
        EXPECT_EQ(CellAt(d, 0).character, 'x') << "^" << d;
        EXPECT_EQ(CellAt(d, 0).attribute, d + 6) << "^" << d;
    }
}

TEST_F(WriteTextTest, UndefinedNumberedColourOnlyReturnsToNormal) {
    // Entry 3 was not defined by the script: the colours stay, but the
    // orientation goes back to normal.
    SetColors(3, 5, 0);
    EXPECT_EQ(CurrentAttribute, 0x35);
    SetCursor(0, 0);
    WriteText("a^3b");
    EXPECT_EQ(CellAt(0, 0).attribute, 0x35);
    EXPECT_EQ(CellAt(0, 1).attribute, 0x53);
    uint8_t foreground = 0, background = 0;
    GetColors(&foreground, &background, nullptr);
    EXPECT_EQ(foreground, 3);
    EXPECT_EQ(background, 5);
    // An entry with only a foreground keeps the background.
    SetNumberedColor(4, {14, 0xFF});
    WriteText("^4c");
    EXPECT_EQ(CellAt(0, 2).attribute, 0x5E);
}

TEST_F(WriteTextTest, ColourCodesInsideAValueAct) {
    SetNumberedColor(1, {15, 4});
    SetValue(8, "x^1y");
    SetCursor(0, 0);
    WriteText("a%008b");
    EXPECT_EQ(Written(), "axyb");
    EXPECT_EQ(CellAt(0, 1).attribute, 0x17);
    EXPECT_EQ(CellAt(0, 2).attribute, 0x4F);
    // The value's colour stays in force after it, as any code does.
    EXPECT_EQ(CellAt(0, 3).attribute, 0x4F);
}

TEST_F(WriteTextTest, ReferencesInsideValuesActToABoundedDepth) {
    // Two values that name each other: eight values are written, then the
    // reference met in the eighth stands as written.
    SetValue(15, "a%016");
    SetValue(16, "b%015");
    // A chain of eight values, 17 to 24, each naming the next.
    for (int i = 17; i < 24; ++i) {
        std::string text = std::to_string(i - 16) + "%0" + std::to_string(i + 1);
        SetValue(i, text.c_str());
    }
    SetValue(24, "8^1end");
    SetNumberedColor(1, {15, 4});
    // The same chain reached through one more value: its last reference is
    // the ninth and stays as written.
    SetValue(25, "0%017");
    const TextCase cases[] = {
        {"mutual", "<%015>", "<abababab%015>"},
        {"eight deep is written whole", "<%017>", "<12345678end>"},
        {"nine deep", "<%025>", "<01234567%024>"},
    };
    for (const TextCase& c : cases) {
        FillScreen('.', 0x07);
        SetCursor(0, 0);
        WriteText(c.text);
        EXPECT_EQ(Written(), c.shown) << c.name;
    }
}

// A typed destination made of many %nnn naming itself would be walked once
// for every path through eight levels of itself (12 to the 8th power
// values here, minutes of work): the row fills, no more characters are
// made, the rows below stay as they were, and the ^0 after it still acts.
TEST_F(WriteTextTest, AValueNamingItselfManyTimesFillsTheRowAndColoursStayRight) {
    std::string path = "C:\\";
    for (int i = 0; i < 12; ++i) path += "%005";
    SetValue(5, path.c_str());
    SetColorSlot(kSlotScreen, {7, 1});
    SetScreenColors({0xFF, 0xFF});
    SetNumberedColor(2, {14, 4});
    SetCursor(3, 8);
    WriteText("^2%005^0");
    // Eight values deep the references stand as written.
    std::string shown;
    for (int i = 0; i < 8; ++i) shown += "C:\\";
    shown += "%005%005";
    EXPECT_EQ(CellText(3, 8, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(CellAt(3, 8).attribute, 0x4E);
    EXPECT_EQ(CellAt(3, 79).attribute, 0x4E);
    EXPECT_NE(CellAt(3, 79).character, '.');
    // Cells before the cursor and the rows below were not written over.
    EXPECT_EQ(CellText(3, 0, 8), "........");
    EXPECT_EQ(CellText(4, 0, 80), std::string(80, '.'));
    EXPECT_EQ(CurrentAttribute, 0x17);
    SetCursor(0, 0);
    WriteText("rest");
    EXPECT_EQ(CellAt(0, 0).attribute, 0x17);
}

// Values that write nothing but colour codes, 24 references each over
// eight levels (24 to the 7th power walks): no character to make, the colours of the last code in
// force, and the text around them written.
TEST_F(WriteTextTest, ValuesOfColourCodesOnlyActWithoutBeingWalked) {
    for (int level = 0; level < 7; ++level) {
        std::string value;
        for (int i = 0; i < 24; ++i) value += "^1%0" + std::to_string(16 + level + 1);
        SetValue(16 + level, value.c_str());
    }
    SetValue(23, "^3");
    SetNumberedColor(1, {15, 4});
    SetNumberedColor(3, {14, 2});
    SetCursor(0, 0);
    WriteText("a%016b");
    EXPECT_EQ(Written(), "ab");
    EXPECT_EQ(CellAt(0, 0).attribute, 0x17);
    EXPECT_EQ(CellAt(0, 1).attribute, 0x2E);
}

// Text met once the row is full is not written anywhere, neither at the
// start of the row (where a run that ends on the last column leaves the
// cursor) nor on the next; its colour codes act, components an entry leaves
// undefined keeping the colour before them.
TEST_F(WriteTextTest, TextPastTheEndOfTheRowOnlyActsOnTheColours) {
    SetNumberedColor(1, {15, 4});
    SetNumberedColor(4, {14, 0xFF});
    SetValue(8, "v^1w^4");
    for (int row : {10, 24}) {
        SCOPED_TRACE(row);
        FillScreen('.', 0x07);
        SetColors(7, 1, 1);
        SetCursor(static_cast<int16_t>(row), 76);
        WriteText("abcd^1efgh%008ij");
        EXPECT_EQ(CellText(row, 76, 4), "abcd");
        EXPECT_EQ(CellText(row, 0, 8), "........");
        EXPECT_EQ(CellText((row + 1) % kConsoleRows, 0, 8), "........");
        EXPECT_EQ(CurrentAttribute, 0x4E);
    }
}

TEST_F(WriteTextTest, LongRunsStopAtTheEndOfTheRow) {
    // Far more plain characters than the row holds: those that fit come out
    // in order, the rest are not written, nothing is overrun. The cursor
    // follows SetCursor's rule: just after the last cell of the row is
    // column 0 of the same row.
    std::string text;
    for (int i = 0; i < 3 * kWriteTextRunSize + 7; ++i) text += static_cast<char>('A' + i % 26);
    SetCursor(0, 0);
    WriteText(text.c_str());
    EXPECT_EQ(CellText(0, 0, kConsoleColumns), text.substr(0, kConsoleColumns));
    EXPECT_EQ(CellText(1, 0, kConsoleColumns), std::string(kConsoleColumns, '.'));
    EXPECT_EQ(machine::Cursor().row, 0);
    EXPECT_EQ(machine::Cursor().column, 0);
}

TEST_F(WriteTextTest, TextEndingOnTheLastColumn) {
    // Exactly the cells left in the row: all written; a pair after them is
    // one character more, not written.
    SetCursor(2, 70);
    WriteText("0123456789^^x");
    EXPECT_EQ(CellText(2, 70, 10), "0123456789");
    EXPECT_EQ(CellText(2, 0, 4), "....");
    EXPECT_EQ(CellText(3, 0, 4), "....");
}

TEST_F(WriteTextTest, LongValue) {
    std::string value(500, 'v');
    SetValue(8, value.c_str());
    SetCursor(0, 0);
    WriteText("<%008>");
    EXPECT_EQ(CellAt(0, 0).character, '<');
    EXPECT_EQ(CellText(0, 1, 79), std::string(79, 'v'));
    EXPECT_EQ(CellText(1, 0, 4), "....");
}

TEST_F(WriteTextTest, TextEndingAtTheLastCell) {
    // Text past the end of the screen is dropped, never written elsewhere.
    SetCursor(24, 76);
    WriteText("abcdefgh");
    EXPECT_EQ(CellText(24, 76, 4), "abcd");
    EXPECT_EQ(CellText(0, 0, 4), "....");
}

}  // namespace
