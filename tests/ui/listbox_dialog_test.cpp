// The list box driven by key scripts: frame, highlight, scrolling, the keys
// that beep, type-ahead, help, leaving setup, and the boxes too small to use.
#include <string>
#include <vector>

#include "../support/dialog_fixture.h"
#include "machine/dos_memory.h"
#include "ui/list_box.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"

namespace {

using dialog_test::AttributeAt;
using dialog_test::CellText;
using dialog_test::Dump;
using dialog_test::kMenuNormal;
using dialog_test::kMenuReverse;
using dialog_test::Outcome;
using dialog_test::RunDialog;
using dialog_test::Script;

// The list box's arguments and its result, shared with the run's body.
struct BoxCall {
    std::vector<std::string> texts;
    int16_t initialIndex = 0;
    int16_t column = 10;
    int16_t row = 5;
    int16_t width = 30;
    int16_t height = 10;
};
BoxCall call;
// No position in a list is -100, so a value left unchanged shows that the list box did not return.
int16_t chosen = -100;

void RunBoxBody() {
    // The box takes an array of plain pointers with a null at its end. They point into call.texts,
    // so call must not change while the box runs.
    std::vector<const char*> texts;
    for (const std::string& text : call.texts) texts.push_back(text.c_str());
    texts.push_back(nullptr);
    chosen =
        RunListBox(texts.data(), call.initialIndex, call.column, call.row, call.width, call.height);
}

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back("Item " + std::to_string(i));
    return texts;
}

Outcome RunBox(const std::string& name, const BoxCall& box, const std::string& keys,
               const Script& script = Script()) {
    // RunBoxBody takes no arguments and reads its box from call, so both globals are set before
    // the run; a result left by an earlier test would otherwise look like this one's.
    call = box;
    chosen = -100;
    return RunDialog(name, script, keys, RunBoxBody);
}

// The item text shown on a row of the box at column 10 (text at column 13).
std::string ItemOnRow(const Outcome& outcome, int row) {
    std::string text = outcome.rows[row].substr(0, 40);
    size_t start = text.find("Item");
    if (start == std::string::npos)
        return "";
    // The search for the closing blank begins after the one inside the text: in "Item 12 " that
    // one is at start + 4, so start + 5 is the digit 1 and the result is "Item 12".
    size_t end = text.find(' ', start + 5);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The height of 10 is an upper limit: three items and two borders need 5 rows, 5 to 9, and row 10
// stays blank. With no keys in the script the run ends in kExitKeysExhausted while the box waits,
// which leaves the open box on the screen to be examined; several tests below rely on this.
TEST(ListBox, ThreeItemsInATallBoxGetAFrameOfFiveRows) {
    BoxCall box;
    box.texts = {"Retry", "Ignore", "Restart"};
    Outcome outcome = RunBox("five_rows", box, "");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    const std::string horizontal = "────────────────────────────";
    EXPECT_EQ(outcome.rows[5].substr(0, 10), "          ");
    EXPECT_NE(outcome.rows[5].find("┌" + horizontal + "┐"), std::string::npos) << Dump(outcome);
    EXPECT_NE(outcome.rows[9].find("└" + horizontal + "┘"), std::string::npos) << Dump(outcome);
    EXPECT_EQ(outcome.rows[10], "") << Dump(outcome);
    EXPECT_EQ(CellText(6, 13, 5), "Retry");
    EXPECT_EQ(CellText(7, 13, 6), "Ignore");
    EXPECT_EQ(CellText(8, 13, 7), "Restart");
    // The highlight bar spans width - 4 cells from column + 2.
    EXPECT_EQ(AttributeAt(6, 11), kMenuNormal);
    for (int column = 12; column <= 37; ++column) {
        EXPECT_EQ(AttributeAt(6, column), kMenuReverse) << "column " << column;
    }
    EXPECT_EQ(AttributeAt(6, 38), kMenuNormal);
    EXPECT_EQ(AttributeAt(7, 13), kMenuNormal);
    EXPECT_EQ(AttributeAt(5, 10), kMenuNormal);
    EXPECT_EQ(outcome.cursor.row, 6);
    EXPECT_EQ(outcome.cursor.column, 13);
}

// Height 7 leaves 5 item rows, 6 to 10, with the bottom border on row 11. The text begins two
// columns in, at 12, and its 18 characters end at 29; the border goes on from 30 to the corner at
// 10 + 30 - 1 = 39.
TEST(ListBox, MoreItemsThanRowsShowTheMoreTextOnTheBottomBorder) {
    BoxCall box;
    box.texts = Numbered(30);
    box.height = 7;
    Script script;
    script.variables["LISTMORE"] = "Page Down for more";
    Outcome outcome = RunBox("more_text", box, "", script);
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    for (int row = 6; row <= 10; ++row) {
        EXPECT_EQ(ItemOnRow(outcome, row), "Item " + std::to_string(row - 6)) << Dump(outcome);
    }
    // CellText gives the cell bytes in code page 437, counted by column, while outcome.rows holds
    // UTF-8, where a border character takes several bytes.
    EXPECT_EQ(CellText(11, 10, 2), "\xC0\xC4");
    EXPECT_EQ(CellText(11, 12, 18), "Page Down for more");
    EXPECT_EQ(CellText(11, 30, 1), "\xC4");
    EXPECT_EQ(CellText(11, 39, 1), "\xD9");
}

TEST(ListBox, MoreTextUsesItsOwnColourSlot) {
    BoxCall box;
    box.texts = Numbered(10);
    box.height = 5;
    call = box;
    chosen = -100;
    Outcome outcome = RunDialog("more_colour", Script(), "", [] {
        SetColorSlot(kSlotListMore, ColorPair{14, 4});
        RunBoxBody();
    });
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    // Foreground 14 and background 4 make 0x4E. Height 5 puts the bottom border on row 9, and
    // column 11, just before the text, still has the frame's colour.
    EXPECT_EQ(AttributeAt(9, 12), 0x4E);
    EXPECT_EQ(AttributeAt(9, 11), kMenuNormal);
}

TEST(ListBox, WithoutListMoreTheProgramEndsThroughTheMissingNameScreen) {
    BoxCall box;
    box.texts = Numbered(10);
    box.height = 5;
    Script script;
    // Ten items on three rows need the LISTMORE text, which is looked up as a variable; with it
    // missing, %SECTION in the badmacro screen gives its name and the exit code is 255.
    script.variableCount = 1;  // DEFAULTDEST only
    script.screens["badmacro"] = "Missing from the script: %SECTION\n";
    Outcome outcome = RunBox("no_listmore", box, "", script);
    EXPECT_EQ(outcome.exitCode, 255) << Dump(outcome);
    EXPECT_EQ(outcome.rows[22], "Missing from the script: LISTMORE") << Dump(outcome);
}

// Item 8 goes on the last of the 5 rows, so the first one, row 6, shows item 8 - 4 = 4; that is
// the row less 2.
TEST(ListBox, AnInitialIndexPastTheVisibleRowsOpensWithItOnTheLastRow) {
    BoxCall box;
    box.texts = Numbered(30);
    box.height = 7;
    box.initialIndex = 8;
    Outcome outcome = RunBox("initial_index", box, "ENTER");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(chosen, 8);
    for (int row = 6; row <= 10; ++row) {
        EXPECT_EQ(ItemOnRow(outcome, row), "Item " + std::to_string(row - 2)) << Dump(outcome);
    }
}

TEST(ListBox, AnInitialIndexAtOrPastTheEndOpensOnTheLastItem) {
    struct Case {
        const char* name;
        int16_t initialIndex;
    };
    const Case cases[] = {{"at_end", 3}, {"past_end", 40}};
    for (const Case& c : cases) {
        BoxCall box;
        box.texts = {"Retry", "Ignore", "Restart"};
        box.initialIndex = c.initialIndex;
        Outcome outcome = RunBox(c.name, box, "ENTER");
        EXPECT_EQ(outcome.exitCode, 0) << c.name << "\n" << Dump(outcome);
        EXPECT_EQ(chosen, 2) << c.name;
        EXPECT_EQ(outcome.beeps, 0) << c.name;
    }
}

TEST(ListBox, DownOnTheLastVisibleRowScrollsByOneLine) {
    BoxCall box;
    box.texts = Numbered(30);
    box.height = 7;
    // Four of the five moves take the highlight from row 6 to row 10; the fifth finds it at the
    // bottom and scrolls, so items 1 to 5 are shown and the highlight stays on row 10.
    Outcome outcome = RunBox("scroll_down", box, "DOWN DOWN DOWN DOWN DOWN");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    for (int row = 6; row <= 10; ++row) {
        EXPECT_EQ(ItemOnRow(outcome, row), "Item " + std::to_string(row - 5)) << Dump(outcome);
    }
    EXPECT_EQ(AttributeAt(10, 13), kMenuReverse);
    EXPECT_EQ(AttributeAt(9, 13), kMenuNormal);
    EXPECT_EQ(outcome.beeps, 0);
}

TEST(ListBox, UpOnTheFirstRowScrollsBackByOneLine) {
    BoxCall box;
    box.texts = Numbered(30);
    box.height = 7;
    box.initialIndex = 9;  // items 5 to 9 shown
    // Four moves take the highlight from item 9 on row 10 up to item 5 on row 6; the fifth
    // scrolls, item 4 comes in at the top and row 10 shows item 8.
    Outcome outcome = RunBox("scroll_up", box, "UP UP UP UP UP");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    for (int row = 6; row <= 10; ++row) {
        EXPECT_EQ(ItemOnRow(outcome, row), "Item " + std::to_string(row - 2)) << Dump(outcome);
    }
    EXPECT_EQ(AttributeAt(6, 13), kMenuReverse);
    EXPECT_EQ(AttributeAt(7, 13), kMenuNormal);
}

TEST(ListBox, MovesAndTheirSounds) {
    struct Case {
        const char* name;
        int items;
        int16_t initialIndex;
        const char* keys;
        int16_t chosen;
        int beeps;
    };
    // Five rows show and a page moves by four. From item 0, PGDN makes 4 the top item and
    // highlights the last row, 8. Opened at 20, the top item is 16, then 20, 24 and 25, the
    // highest that fills the box (30 - 5), so the fourth PGDN beeps. PGUP from 29 takes the top
    // item from 25 to 21 and highlights it. With item 2 highlighted it beeps, because the first
    // page is already shown, and the highlight stays.
    const Case cases[] = {
        {"down_on_last_item_is_silent", 30, 29, "DOWN ENTER", 29, 0},
        {"up_on_first_item_is_silent", 30, 0, "UP LEFT BKSP ENTER", 0, 0},
        {"right_and_space_move_down", 30, 0, "RIGHT SPACE ENTER", 2, 0},
        {"left_and_backspace_move_up", 30, 5, "LEFT BKSP ENTER", 3, 0},
        {"home_at_the_top_beeps", 30, 0, "HOME ENTER", 0, 1},
        {"home_goes_to_the_first_item", 30, 17, "HOME ENTER", 0, 0},
        {"end_goes_to_the_last_item", 30, 0, "END ENTER", 29, 0},
        {"end_on_the_last_item_beeps", 30, 0, "END END ENTER", 29, 1},
        {"pgdn_moves_a_page_less_one", 30, 0, "PGDN ENTER", 8, 0},
        {"pgdn_on_the_last_page_beeps", 30, 0, "END PGDN ENTER", 29, 1},
        {"pgdn_stops_at_the_last_page", 30, 20, "PGDN PGDN PGDN PGDN ENTER", 29, 1},
        {"pgup_on_the_first_page_beeps", 30, 2, "PGUP ENTER", 2, 1},
        {"pgup_moves_to_the_page_row", 30, 29, "PGUP ENTER", 21, 0},
        {"short_list_end", 3, 0, "END ENTER", 2, 0},
        {"short_list_pgdn_beeps", 3, 0, "PGDN ENTER", 0, 1},
        {"escape_is_no_cancel", 30, 4, "ESC ENTER", 4, 0},
        {"function_keys_do_nothing", 30, 4, "F2 INS ENTER", 4, 0},
    };
    for (const Case& c : cases) {
        BoxCall box;
        box.texts = Numbered(c.items);
        box.height = 7;
        box.initialIndex = c.initialIndex;
        Outcome outcome = RunBox(c.name, box, c.keys);
        EXPECT_EQ(outcome.exitCode, 0) << c.name << "\n" << Dump(outcome);
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(outcome.beeps, c.beeps) << c.name;
    }
}

TEST(ListBox, PageDownPutsTheHighlightOnTheLastRowOfTheNewPage) {
    BoxCall box;
    box.texts = Numbered(30);
    box.height = 7;
    Outcome outcome = RunBox("pgdn_page", box, "PGDN");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    for (int row = 6; row <= 10; ++row) {
        EXPECT_EQ(ItemOnRow(outcome, row), "Item " + std::to_string(row - 2)) << Dump(outcome);
    }
    EXPECT_EQ(AttributeAt(10, 13), kMenuReverse);
    EXPECT_EQ(AttributeAt(6, 13), kMenuNormal);
}

TEST(ListBox, FirstLetterTypeAheadWrapsAround) {
    struct Case {
        const char* name;
        int16_t initialIndex;
        const char* keys;
        int16_t chosen;
    };
    // The search begins with the item after the highlighted one, wraps at the end and comes to the
    // current item last. From Retry, r passes Ignore and finds Restart; a second r wraps to Retry.
    // From Ignore, i finds no other match and stays.
    const Case cases[] = {
        {"r_moves_from_retry_to_restart", 0, "\"r\" ENTER", 2},
        {"r_again_wraps_back_to_retry", 0, "\"r\" \"r\" ENTER", 0},
        {"capital_letters_match_too", 0, "\"I\" ENTER", 1},
        {"from_ignore_r_finds_restart", 1, "\"r\" ENTER", 2},
        {"no_match_stays_silently", 1, "\"x\" ENTER", 1},
        {"the_item_itself_matches_last", 1, "\"i\" ENTER", 1},
    };
    for (const Case& c : cases) {
        BoxCall box;
        box.texts = {"Retry", "Ignore", "Restart"};
        box.initialIndex = c.initialIndex;
        Outcome outcome = RunBox(c.name, box, c.keys);
        EXPECT_EQ(outcome.exitCode, 0) << c.name << "\n" << Dump(outcome);
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(outcome.beeps, 0) << c.name;
    }
}

TEST(ListBox, TypeAheadBringsAnItemOffTheBoxOnDisplay) {
    BoxCall box;
    box.texts = Numbered(20);
    // The match at 12 is outside items 0 to 4 shown at first, so the list moves until it is on the
    // last row, with 12 - 4 = 8 as the top item.
    box.texts[12] = "Zeta";
    box.height = 7;
    Outcome outcome = RunBox("type_ahead_scroll", box, "\"z\"");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    EXPECT_EQ(ItemOnRow(outcome, 6), "Item 8") << Dump(outcome);
    EXPECT_EQ(CellText(10, 13, 4), "Zeta");
    EXPECT_EQ(AttributeAt(10, 13), kMenuReverse);
}

// The text area is the width less 5, here 15 columns, 13 to 27. A longer text keeps its first 12
// characters and ends in three dots; column 28 stays blank before the border at 10 + 20 - 1 = 29.
TEST(ListBox, ALongItemEndsInDotsAtTheRightEdgeOfTheTextArea) {
    BoxCall box;
    box.texts = {"Short", "A very long item text that cannot fit", "Fifteen chars.."};
    box.width = 20;  // text area: 15 columns from column 13
    Outcome outcome = RunBox("long_item", box, "");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    EXPECT_EQ(CellText(7, 13, 16), "A very long ... ");
    EXPECT_EQ(CellText(7, 29, 1), "\xB3");
    // A text of exactly the width is shown whole.
    EXPECT_EQ(CellText(8, 13, 16), "Fifteen chars.. ");
}

TEST(ListBox, EnterReturnsThePositionAndLeavesTheRowUnhighlighted) {
    BoxCall box;
    box.texts = {"Retry", "Ignore", "Restart"};
    Outcome outcome = RunDialog("enter", Script(), "DOWN ENTER", [] {
        // The default box, whatever an earlier test left in call.
        call = BoxCall{};
        call.texts = {"Retry", "Ignore", "Restart"};
        // These colours are set so that a box which did not put them back is noticed after it
        // returns; the check then overwrites chosen with -1, and the expected 1 fails.
        SetColors(4, 2, 1);
        RunBoxBody();
        uint8_t foreground = 0;
        uint8_t background = 0;
        int16_t normal = 0;
        GetColors(&foreground, &background, &normal);
        // The colours in force before the box come back.
        if (foreground != 4 || background != 2 || normal != 1)
            chosen = -1;
    });
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(AttributeAt(7, 13), kMenuNormal);
    EXPECT_EQ(AttributeAt(7, 12), kMenuNormal);
}

// A width of 5 leaves no text column (width - 5), and a height of 2 is borders only. Such a box
// cannot show an item, so the program ends with code 40 before ENTER can choose anything.
TEST(ListBox, TooSmallOrMissingBoxEndsWithTheUnknownError) {
    struct Case {
        const char* name;
        int16_t width;
        int16_t height;
    };
    const Case cases[] = {
        {"width_0", 0, 10}, {"width_5", 5, 10}, {"height_2", 30, 2}, {"height_0", 30, 0}};
    for (const Case& c : cases) {
        BoxCall box;
        box.texts = {"Retry", "Ignore", "Restart"};
        box.width = c.width;
        box.height = c.height;
        Outcome outcome = RunBox(c.name, box, "ENTER");
        EXPECT_EQ(outcome.exitCode, 40) << c.name << "\n" << Dump(outcome);
        EXPECT_EQ(outcome.rows[22].substr(0, 29), "Unknown Error (maybe in INF?)") << c.name;
    }
}

TEST(ListBox, NearTheEdgesEveryItemRowOnTheScreenIsKept) {
    // An input box at column 60, row 20, 40 wide and 9 high: the item rows 21
    // to 24 all stay; the bottom border (row 25) and the right border
    // (column 99) lie past the screen and are left out, and nothing wraps
    // round to column 0.
    BoxCall box;
    box.texts = Numbered(30);
    box.column = 60;
    box.row = 20;
    box.width = 40;
    box.height = 9;
    Outcome outcome = RunBox("cut_frame", box, "DOWN DOWN DOWN DOWN ENTER");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(chosen, 4);
    EXPECT_EQ(CellText(20, 60, 1), "\xDA");  // code page 437 corner and border
    EXPECT_EQ(CellText(20, 61, 19), std::string(19, '\xC4'));
    for (int row = 21; row <= 24; ++row) EXPECT_EQ(CellText(row, 60, 1), "\xB3") << row;
    // Four item rows: the fourth Down scrolled by one line, item 4 on row 24.
    EXPECT_EQ(CellText(21, 63, 6), "Item 1");
    EXPECT_EQ(CellText(24, 63, 6), "Item 4") << Dump(outcome);
    for (int row = 20; row <= 24; ++row) {
        EXPECT_EQ(outcome.rows[row].substr(0, 60), std::string(60, ' ')) << Dump(outcome);
    }
}

TEST(ListBox, ABoxWithOneItemRowOnTheScreenRuns) {
    struct Case {
        const char* name;
        int16_t column;
        int16_t row;
        int textRow;
        int textColumn;
        const char* shown;
    };
    // At row 23 one item row (24) remains; at column 75 the text area is
    // the one column 78.
    const Case cases[] = {{"one_row_left", 10, 23, 24, 13, "Ignore"},
                          {"one_text_column_left", 75, 5, 7, 78, "I"}};
    for (const Case& c : cases) {
        BoxCall box;
        box.texts = {"Retry", "Ignore", "Restart"};
        box.column = c.column;
        box.row = c.row;
        // With one item row, DOWN scrolls Ignore into row 24. In the other case all three item
        // rows fit, so Ignore is on row 7, cut to its first letter, without dots.
        Outcome outcome = RunBox(c.name, box, "DOWN ENTER");
        ASSERT_EQ(outcome.exitCode, 0) << c.name << "\n" << Dump(outcome);
        EXPECT_EQ(chosen, 1) << c.name;
        EXPECT_EQ(CellText(c.textRow, c.textColumn, static_cast<int>(std::string(c.shown).size())),
                  c.shown)
            << c.name << "\n"
            << Dump(outcome);
        EXPECT_EQ(outcome.rows[c.textRow].substr(0, 10), std::string(10, ' ')) << c.name;
    }
}

TEST(ListBox, NoItemRowOnTheScreenEndsWithTheUnknownError) {
    struct Case {
        const char* name;
        int16_t column;
        int16_t row;
    };
    // Text starts three columns in: a box at 76 would need column 79, one more than the text
    // column used in the test above. A box at row 24 has its first item row at 25, below the
    // screen.
    const Case cases[] = {{"no_text_column_left", 76, 5}, {"no_row_left", 10, 24}};
    for (const Case& c : cases) {
        BoxCall box;
        box.texts = {"Retry", "Ignore", "Restart"};
        box.column = c.column;
        box.row = c.row;
        Outcome outcome = RunBox(c.name, box, "ENTER");
        EXPECT_EQ(outcome.exitCode, 40) << c.name << "\n" << Dump(outcome);
    }
}

TEST(ListBox, SmallestUsableBoxWorks) {
    BoxCall box;
    box.texts = {"Retry", "Ignore", "Restart"};
    box.width = 6;
    box.height = 3;
    // One item row and one text column are left, so each DOWN scrolls the list by one. Retry and
    // Restart both show as R here; it is chosen that tells them apart.
    Outcome outcome = RunBox("smallest", box, "DOWN DOWN ENTER");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(CellText(6, 13, 1), "R");
}

TEST(ListBox, KeysTypedBeforeTheBoxOpensAreDiscarded) {
    chosen = -100;
    // ReadKey takes the first ENTER, and the two DOWN keys after ahead are already waiting by
    // then. The box drops them as it opens and the last ENTER takes item 0; had they been kept,
    // the result would be 2.
    Outcome outcome = RunDialog("drain", Script(), "ENTER ahead DOWN DOWN\nENTER", [] {
        ReadKey();
        static const char* texts[] = {"Retry", "Ignore", "Restart", nullptr};
        chosen = RunListBox(texts, 0, 10, 5, 30, 10);
    });
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(outcome.beeps, 0);
}

TEST(ListBox, AnEmptyListReturnsAtOnceWithoutDrawing) {
    BoxCall box;
    // An empty first text ends the list, so what follows it is ignored. The script has no keys: a
    // box that waited for one would end in kExitKeysExhausted, so code 0 shows that it returned
    // without reading any.
    box.texts = {"", "Not counted"};
    Outcome outcome = RunBox("empty", box, "");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(outcome.rows[5], "");
}

// A dialog screen with a help chain and a list box in its input box.
Script HelpScript() {
    Script script;
    script.screens["helpframe"] = "{clear 20 3 59 12}{at 20 3}{box 40 10 1}\n";
    script.screens["helppath1"] = "{at 2 2}Help about the choices\n";
    // The input box takes its row from the {at} before it: row 4, with column 10, width 30 and
    // height 6 from {input}. Three items and two borders use 5 of the 6 rows, 4 to 8.
    script.screens["welcome"] =
        "{help helppath1}\n{at 0 2}Choose what to do\n{at 0 4}{input 10 30 6}\n";
    script.screens["incsetup"] = "{at 0 3}Setup was not completed.\n";
    return script;
}

TEST(ListBox, F1OpensHelpAndEscRedrawsTheBox) {
    const std::string helpDump = dialog_test::ScratchDir("help_dump_file") + "/help.txt";
    Outcome outcome = RunDialog("help", HelpScript(), "DOWN F1 dump " + helpDump + " ESC", [] {
        ShowScreen(Screens[28]);
        static const char* texts[] = {"Retry", "Ignore", "Restart", nullptr};
        chosen = RunListBox(texts, 0, Screens[28]->inputColumn, Screens[28]->inputRow,
                            Screens[28]->inputWidth, Screens[28]->inputHeight);
    });
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    std::ifstream dumped(helpDump);
    std::string helpScreen((std::istreambuf_iterator<char>(dumped)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(helpScreen.find("Help about the choices"), std::string::npos) << helpScreen;
    // After Esc: the dialog and the box again, the highlight where it was.
    EXPECT_EQ(outcome.rows[2], "Choose what to do") << Dump(outcome);
    EXPECT_EQ(outcome.rows[4], "          ┌────────────────────────────┐") << Dump(outcome);
    EXPECT_EQ(CellText(5, 13, 5), "Retry");
    EXPECT_EQ(CellText(6, 13, 6), "Ignore");
    EXPECT_EQ(AttributeAt(6, 13), kMenuReverse);
    EXPECT_EQ(AttributeAt(5, 13), kMenuNormal);
    EXPECT_EQ(outcome.rows[8], "          └────────────────────────────┘") << Dump(outcome);
    EXPECT_EQ(outcome.rows[9], "");
}

TEST(ListBox, CtrlXLeavesThroughTheClosingScreen) {
    const std::string closingDump = dialog_test::ScratchDir("ctrl_x_dump_file") + "/closing.txt";
    // Ctrl+X ends the program from inside the list box, so chosen keeps this value. The dump is
    // taken while the closing screen waits; ENTER then ends the run with code 2.
    chosen = -100;
    Outcome outcome =
        RunDialog("ctrl_x", HelpScript(), "DOWN CTRL+X dump " + closingDump + " ENTER", [] {
            ShowScreen(Screens[28]);
            static const char* texts[] = {"Retry", "Ignore", "Restart", nullptr};
            chosen = RunListBox(texts, 0, 10, 4, 30, 6);
        });
    EXPECT_EQ(outcome.exitCode, 2) << Dump(outcome);
    EXPECT_EQ(chosen, -100);
    std::ifstream dumped(closingDump);
    std::string closing((std::istreambuf_iterator<char>(dumped)), std::istreambuf_iterator<char>());
    EXPECT_NE(closing.find("Setup was not completed."), std::string::npos) << closing;
}

TEST(ListBox, ChoiceListRunsAFixedMenusTextsInAScreensInputBox) {
    Script script = HelpScript();
    // The * marks the default, position 1, so the box opens on "Skip this file" and one DOWN gives
    // 2.
    script.menus["retryorignore"] = "]\n\"Try again\"\n\"Skip this file\" *\n\"Leave Setup\"\n";
    chosen = -100;
    Outcome outcome = RunDialog("choice_list", script, "DOWN ENTER", [] {
        Screen* welcome = Screens[28];
        ShowScreen(welcome);
        int16_t defaultIndex = -1;
        const Menu* menu = static_cast<const Menu*>(RequireSymbol("RETRYORIGNORE", kSymbolMenu));
        const char** texts = MenuItemTexts(menu, &defaultIndex);
        chosen = RunChoiceList(texts, defaultIndex, welcome->inputColumn, welcome->inputRow,
                               welcome->inputWidth, welcome->inputHeight);
        // The array comes from the near heap and is freed by the caller, only after the list box
        // has returned and no longer reads it.
        dos::NearFree(texts);
    });
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(CellText(5, 13, 9), "Try again");
    EXPECT_EQ(CellText(7, 13, 11), "Leave Setup");
}

TEST(ListBox, MenuItemTextsWithoutMemoryEndsWithExitCode20) {
    Outcome outcome = RunDialog("texts_no_memory", Script(), "", [] {
        // Use up the heap, then ask for the array.
        for (size_t size = 4096; size > 0; size /= 2) {
            // Each size is used up before it is halved, down to 1 byte, so not even a small array
            // can be had afterwards.
            while (dos::NearAlloc(size) != nullptr) {
            }
        }
        MenuItemTexts(Menus[0], nullptr);
    });
    EXPECT_EQ(outcome.exitCode, 20) << Dump(outcome);
    EXPECT_EQ(outcome.rows[22], "Not enough memory (Setup needs at least 128K).");
}

}  // namespace
