// Screen display: placement and centring, colours of screens, lines, boxes
// and ^ codes, includes with their clearing, the screen history, and the
// wait for Enter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/dos_memory.h"
#include "screen_fixture.h"
#include "ui/screen_display.h"

namespace {

using screen_test::AttributeAt;
using screen_test::Dump;
using screen_test::Outcome;
using screen_test::RunScript;
using screen_test::Script;

std::string Spaces(int n) {
    return std::string(n, ' ');
}

// Shows screen index 0 (header) of a one-screen script.
Outcome ShowHeader(const std::string& test, const std::string& body, const std::string& prefix = "",
                   std::function<void()> before = nullptr) {
    Script script;
    script.prefix = prefix;
    script.screenCount = 1;
    script.screens["header"] = body;
    return RunScript(test, script, "", [before] {
        if (before)
            before();
        ShowScreen(Screens[0]);
    });
}

// Text starts at (80 - length) / 2, rounded down: 3 characters give 77 / 2 = 38 and 4 give 76 / 2
// = 38, so both lines share a column. Centring stays on for the lines that follow.
TEST(ScreenDisplay, CentredTextOfThreeCharactersStartsAtColumn38) {
    Outcome run = ShowHeader("centre3", "{center on}abc\n\nabcd\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.rows[0], Spaces(38) + "abc") << Dump(run.rows);
    EXPECT_EQ(run.rows[1], "");  // an empty centred line writes nothing
    EXPECT_EQ(run.rows[2], Spaces(38) + "abcd");
}

// DPATH counts with its value of 9 characters, not with the 6 of its name, so the first line
// starts at (80 - 9) / 2 = 35. The second line starts at (80 - 5) / 2 = 37.
TEST(ScreenDisplay, CentringCountsTheVariableValueAndSkipsColourCodes) {
    Outcome run = ShowHeader("centrevar", "{center on}%DPATH\n^1ab^^c%%\n", "",
                             [] { SetVariable("DPATH", "C:\\LEARN\\"); });
    EXPECT_EQ(run.rows[0], Spaces(35) + "C:\\LEARN\\") << Dump(run.rows);
    // ^1 takes no column, ^^ and %% one each: five columns.
    EXPECT_EQ(run.rows[1], Spaces(37) + "ab^c%") << Dump(run.rows);
}

TEST(ScreenDisplay, CentringCountsACaretThatBeginsNoCodeAsWritten) {
    // "^Qab^" is written as five characters: the line starts at (80 - 5) / 2.
    Outcome run = ShowHeader("centrecaret", "{center on}^Qab^\n^ x\n");
    EXPECT_EQ(run.rows[0], Spaces(37) + "^Qab^") << Dump(run.rows);
    EXPECT_EQ(run.rows[1], Spaces(38) + "^ x") << Dump(run.rows);
}

// {at column row} sets both, {at column} only the column: the newline after the box at row 6 leads
// to row 7, so "in" lands inside the frame. The centred box starts at (80 - 20) / 2 = 30. Two line
// commands on one script line take a row each, 12 and 13.
TEST(ScreenDisplay, TextLinesAndBoxesArePlacedFromTheirPositions) {
    Outcome run =
        ShowHeader("placement",
                   "{at 5 3}Hello\n{at 0 6}{box 10 3}\n{at 2}in\n{at 0 9}{center on}{box 20 3 1}\n"
                   "{center off}{at 0 12}{line 5}{line 4 205}\n");
    EXPECT_EQ(run.rows[3], Spaces(5) + "Hello") << Dump(run.rows);
    EXPECT_EQ(run.rows[6], "┌────────┐");
    EXPECT_EQ(run.rows[7], "│ in     │");
    EXPECT_EQ(run.rows[8], "└────────┘");
    EXPECT_EQ(run.rows[9], Spaces(30) + "╔══════════════════╗") << Dump(run.rows);
    EXPECT_EQ(run.rows[12], "─────");
    EXPECT_EQ(run.rows[13], "════");
}

// While centring is on, only the row of {at 7 1} counts: 10 characters start at (80 - 10) / 2 =
// 35, not at 7.
TEST(ScreenDisplay, CentredLineAndBoxIgnoreTheOffset) {
    Outcome run = ShowHeader(
        "centredline", "{center on}{at 7 1}{line 10}\n{line 0}\n{center off}{at 7}{line 0 35}\n");
    EXPECT_EQ(run.rows[1], Spaces(35) + std::string("──────────")) << Dump(run.rows);
    // A line of length 0 writes nothing, centred or not, whatever its character.
    EXPECT_EQ(run.rows[2], "") << Dump(run.rows);
    EXPECT_EQ(run.rows[3], "") << Dump(run.rows);
}

// From column 70 only ten of the 20 characters fit, and the line of 90 stops after 80. For 100
// characters the centring sum would be negative, so the start is held at 0.
TEST(ScreenDisplay, LinesStayWithinTheirRowAndWideTextStartsAtColumnZero) {
    std::string wide(100, 'w');
    Outcome run =
        ShowHeader("clipping", "{at 70}{line 20}\n{center on}" + wide + "\n{center on}{line 90}\n");
    EXPECT_EQ(run.rows[0], Spaces(70) + "──────────") << Dump(run.rows);
    // Wider than the screen: no negative start column.
    EXPECT_EQ(run.rows[1].substr(0, 80), std::string(80, 'w')) << Dump(run.rows);
    EXPECT_EQ(run.rows[3], "");
    std::string line90;
    for (int i = 0; i < 80; ++i) line90 += "─";
    EXPECT_EQ(run.rows[2], line90);
}

TEST(ScreenDisplay, ScreenWithoutColoursIsWhiteOnBlue) {
    Outcome run = ShowHeader("defaultcolour", "Hi\n");
    EXPECT_EQ(AttributeAt(0, 0), screen_test::kWhiteOnBlue);
    EXPECT_EQ(AttributeAt(24, 79), screen_test::kWhiteOnBlue);
}

TEST(ScreenDisplay, IncludedScreenTakesTheIncludingColours) {
    Script script;
    script.screenCount = 2;
    script.screens["header"] = "{clear 0 0 79 0}Hi\n";
    script.screens["footer"] = "{color white, red}{at 0 2}{include screen header relative}\n";
    Outcome run = RunScript("includecolour", script, "", [] { ShowScreen(Screens[1]); });
    EXPECT_EQ(run.rows[2], "Hi") << Dump(run.rows);
    // The high digit is the background, 4 for red, the low digit the foreground, 7 for white. The
    // header names no colours, so it takes these instead of the default white on blue.
    EXPECT_EQ(AttributeAt(2, 0), 0x47);
    EXPECT_EQ(AttributeAt(0, 0), 0x47);  // the whole screen cleared in red
}

TEST(ScreenDisplay, ColourCodesRunAcrossLinesAndLinesKeepThem) {
    Outcome run = ShowHeader("caretrun", "ab^2cd\nef\n{line 3}\nij\n^0gh ^1x\n",
                             "[color]\n1 = high yellow\n2 = red, white\n");
    ASSERT_EQ(run.exitCode, 0) << Dump(run.rows);
    struct Cell {
        int row, column;
        uint8_t attribute;
    };
    // Codes take no column: in "^0gh ^1x" the g, h and blank are at 0 to 2 and x is at 3. Code 2
    // sets both colours, red on white, 0x74; code 1 names only a foreground, so 0x1E keeps the
    // blue of 0x17.
    const Cell cells[] = {
        {0, 0, 0x17}, {0, 1, 0x17}, {0, 2, 0x74}, {0, 3, 0x74},  // ^2 mid-line
        {1, 0, 0x74}, {1, 1, 0x74},                              // the next line
        {2, 0, 0x74},                                            // a line without colours
        {3, 0, 0x74},                                            // still in force after it
        {4, 0, 0x17}, {4, 1, 0x17},                              // ^0: the screen's colours
        {4, 3, 0x1E},                                            // ^1 keeps the background
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(AttributeAt(c.row, c.column), c.attribute)
            << "row " << c.row << " column " << c.column;
    }
}

TEST(ScreenDisplay, ColouredLineAndBoxRestoreTheColours) {
    Outcome run = ShowHeader("linecolour", "{line 3 0 yellow, red}\n{box 4 3 0 green}\n{at 1}x\n");
    EXPECT_EQ(AttributeAt(0, 0), 0x46);
    EXPECT_EQ(AttributeAt(1, 0), 0x12);
    EXPECT_EQ(AttributeAt(2, 1), 0x17);  // text after the box: the screen's colours
}

// Rows 0 to 16 full of X, then an include.
std::string XRows() {
    std::string rows;
    for (int i = 0; i < 17; ++i) rows += std::string(80, 'X') + "\n";
    return rows;
}

// An absolute include uses the included screen's own positions: "hi" lands at column 30, row 10,
// and the {at 3 20} before it has no effect. The header has no {clear}, so the X cells around the
// text stay, 30 + 2 + 48 = 80. The footer clears columns 20 to 59 and rows 5 to 15, both ends
// included, leaving 20 X on each side of 40 blanks.
TEST(ScreenDisplay, AbsoluteIncludeClearsOnlyAnAreaOfItsOwn) {
    Script script;
    script.screenCount = 4;
    script.screens["header"] = "{at 30 10}hi\n";
    script.screens["footer"] = "{clear 20 5 59 15}\n";
    script.screens["footer1"] = XRows() + "{at 3 20}{include screen header}\n";
    script.screens["footer2"] = XRows() + "{include screen footer}\n";
    Outcome plain = RunScript("absnoclear", script, "", [] { ShowScreen(Screens[2]); });
    EXPECT_EQ(plain.rows[10], std::string(30, 'X') + "hi" + std::string(48, 'X'))
        << Dump(plain.rows);
    EXPECT_EQ(plain.rows[5], std::string(80, 'X'));
    Outcome cleared = RunScript("absclear", script, "", [] { ShowScreen(Screens[3]); });
    EXPECT_EQ(cleared.rows[4], std::string(80, 'X')) << Dump(cleared.rows);
    EXPECT_EQ(cleared.rows[5], std::string(20, 'X') + Spaces(40) + std::string(20, 'X'));
    EXPECT_EQ(cleared.rows[15], std::string(20, 'X') + Spaces(40) + std::string(20, 'X'));
    EXPECT_EQ(cleared.rows[16], std::string(80, 'X'));
}

// The rows cleared follow from the included text, not from its {clear}: three lines from row 4
// clear rows 4 to 6, not down to row 24. On each of them the letter covers column 0, then come 9
// X, 40 blanks for columns 10 to 49, and 30 X.
TEST(ScreenDisplay, RelativeIncludeClearsTheRowsItSpans) {
    Script script;
    script.screenCount = 2;
    script.screens["header"] = "{clear 10 0 49 24}a\nb\nc\n";
    script.screens["footer"] = XRows() + "{at 0 4}{include screen header relative}\n";
    Outcome run = RunScript("relclear", script, "", [] { ShowScreen(Screens[1]); });
    EXPECT_EQ(run.rows[3], std::string(80, 'X')) << Dump(run.rows);
    const std::string cleared = std::string(9, 'X') + Spaces(40) + std::string(30, 'X');
    EXPECT_EQ(run.rows[4], "a" + cleared);
    EXPECT_EQ(run.rows[5], "b" + cleared);
    EXPECT_EQ(run.rows[6], "c" + cleared);
    EXPECT_EQ(run.rows[7], std::string(80, 'X'));
}

TEST(ScreenHistoryRecord, FullScreensTrimAndDialogsStack) {
    Script script;
    script.screenCount = 3;
    script.screens["header"] = "Full\n";
    script.screens["footer"] = "{clear 10 8 69 16}Dialog\n";
    std::string depths;
    Outcome run = RunScript("history", script, "", [&depths] {
        auto note = [&depths] { depths += std::to_string(ScreenHistoryDepth()) + " "; };
        ShowScreen(Screens[0]);
        note();
        for (int i = 0; i < 3; ++i) ShowScreen(Screens[1]);
        note();
        ShowScreen(Screens[0]);
        note();
        ShowScreen(Screens[1]);
        note();
        EnterHelp();  // while help is up nothing is pushed or trimmed
        ShowScreen(Screens[0]);
        ClearScreen();
        note();
        LeaveHelp();
        ClearScreen();
        note();
        for (int i = 0; i < 5; ++i) ShowScreen(Screens[1]);  // nodes come from the free list
        note();
    });
    EXPECT_EQ(run.exitCode, 0);
    // In order: a full screen, 1; three dialogs on it, 4; a full screen again, trimmed to 1; a
    // dialog, 2; still 2 after a full screen and a clear under help; 0 after a clear outside help;
    // five dialogs on an empty history, 5.
    EXPECT_EQ(depths, "1 4 1 2 2 0 5 ");
}

// Nodes taken off the history are the ones the next pushes get back, so
// dialogs shown after the heap is used up still go on record; a push that
// needs a new node then ends the program with the memory message.
TEST(ScreenHistoryRecord, FreeListNodesAreReusedWhenTheHeapIsExhausted) {
    Script script;
    script.screenCount = 3;
    script.screens["header"] = "Full\n";
    script.screens["footer"] = "{clear 10 8 69 16}Dialog\n";
    std::vector<const void*> before;
    std::vector<const void*> after;
    auto nodes = [](std::vector<const void*>* into) {
        for (const ScreenHistoryNode* node = ScreenHistory; node != nullptr; node = node->next)
            into->push_back(node);
    };
    int depthAfterExhaustion = -1;
    Outcome run = RunScript("historyfree", script, "", [&] {
        ShowScreen(Screens[0]);
        for (int i = 0; i < 4; ++i) ShowScreen(Screens[1]);
        nodes(&before);
        // The full screen is pushed before its clear trims the five below it.
        ShowScreen(Screens[0]);
        while (dos::NearAlloc(64) != nullptr) {
        }
        // After the 64 byte blocks the leftovers go one byte at a time, so no gap large enough for
        // a node remains and a push can only draw on the free list.
        while (dos::NearAlloc(1) != nullptr) {
        }
        for (int i = 0; i < 5; ++i) ShowScreen(Screens[1]);
        nodes(&after);
        depthAfterExhaustion = ScreenHistoryDepth();
        ShowScreen(Screens[1]);  // no node left on the free list
    });
    EXPECT_EQ(run.exitCode, 10) << Dump(run.rows);
    EXPECT_EQ(run.rows[22], "Not enough memory (Setup needs at least 128K).") << Dump(run.rows);
    EXPECT_EQ(depthAfterExhaustion, 6);
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(after.size(), 6u);
    // The five dialogs shown after the exhaustion got the five trimmed nodes.
    std::vector<const void*> trimmed(before.begin(), before.end());
    // The list runs from the newest push to the oldest, so the last entry is the full screen. It
    // was pushed before the trim and took a node of its own, which is not one of the five.
    std::vector<const void*> reused(after.begin(), after.end() - 1);
    // Which dialog got which node does not matter, only that the set is the same, so both are
    // sorted before the comparison.
    std::sort(trimmed.begin(), trimmed.end());
    std::sort(reused.begin(), reused.end());
    EXPECT_EQ(trimmed, reused);
}

struct LengthCase {
    const char* line;
    int length;
};

TEST(ScreenDisplay, DisplayLengthOfStoredLines) {
    // In a stored line a variable is % and three digits: %005 is DPATH with 9 characters, so
    // "<%005>" gives 11 and "^%005" 10. %001 is SFILE, whose raw value has 6. %003, not set here,
    // adds 0, while "%12x" lacks a third digit and counts as its 4 characters.
    const LengthCase cases[] = {
        {"", 0},
        {"abc", 3},
        {"50%%", 3},
        {"^^x", 2},
        {"^2ab^0", 2},
        {"%005", 9},
        {"<%005>", 11},
        {"%001", 6},
        {"%003", 0},
        {"%12x", 4},
        // A '^' that begins no code is written, and so counted, with what
        // follows it taken on its own.
        {"ab^", 3},
        {"^Zq", 3},
        {"^%005", 10},
        {"^ ^^", 3},
    };
    std::string results;
    Outcome run = RunScript("displaylength", Script{}, "", [&] {
        SetVariable("DPATH", "C:\\LEARN\\");
        SetVariable("SFILE", "^2%%ab");  // a value's codes are counted raw
        for (const LengthCase& c : cases) {
            int length = DisplayLength(c.line);
            if (length != c.length) {
                results += std::string("'") + c.line + "' gave " + std::to_string(length) + "; ";
            }
        }
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(results, "");
}

// ESC, SPACE and q neither end the wait nor beep. F1 puts up the help, ESC there leads back to the
// screen with the wait still on, and ENTER then lets WaitForEnter return.
TEST(WaitForEnterKeys, IgnoresOtherKeysAndComesBackFromHelp) {
    Script script;
    script.screens["helpframe"] = "{clear 10 5 69 19}{at 10 5}{box 60 15 1}\n";
    script.screens["helppath1"] = "{at 2 1}Page one\n";
    script.screens["welcome"] = "{help helppath1}Welcome\n";
    bool returned = false;
    Outcome run =
        RunScript("waitenter", script, "ESC SPACE \"q\" F1 dump @DIR/help ESC ENTER", [&returned] {
            ShowScreen(Screens[28]);
            WaitForEnter();
            returned = true;
        });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(run.beeps, 0);
    std::vector<std::string> help = screen_test::DumpedRows(run, "help");
    // The help text's {at 2 1} counts from the frame's corner at column 10, row 5, so it lands at
    // column 12, row 6. Border, blank, 8 characters, 49 blanks and border make up the frame's
    // width of 60.
    EXPECT_EQ(help[6], Spaces(10) + "║ Page one" + Spaces(49) + "║") << Dump(help);
    EXPECT_EQ(run.rows[0], "Welcome");
}

TEST(WaitForEnterKeys, CtrlXLeavesSetup) {
    Script script;
    script.screens["incsetup"] = "Setup did not finish.\n";
    bool returned = false;
    Outcome run = RunScript("waitexit", script, "CTRL+X ENTER", [&returned] {
        WaitForEnter();
        returned = true;
    });
    EXPECT_EQ(run.exitCode, 2);
    // WaitForEnter must not return to its caller here: Ctrl+X goes on to the closing screen, where
    // ENTER ends the program with code 2.
    EXPECT_FALSE(returned);
}

}  // namespace
