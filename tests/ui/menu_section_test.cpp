// [menu NAME] sections read by the installer's own script reader, the item
// texts and value lookups, and a screen's menu run in its input box.
#include <string>
#include <vector>

#include "../support/dialog_fixture.h"
#include "machine/dos_memory.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"

namespace {

using dialog_test::Dump;
using dialog_test::Outcome;
using dialog_test::RunDialog;
using dialog_test::Script;

// Feeds menu sections through the installer's script reader and checks the records and the
// on-screen menu that result. A test builds a Script and hands RunDialog a body to run inside the
// dialog. That body returns nothing, so it leaves its findings in the variables of this namespace,
// and the test compares them once RunDialog is back. Those variables outlive a run, so a test has
// to look at the exit code, or reset them, before it trusts what they hold.
struct ParsedItem {
    std::string text;
    int16_t value;
    bool operator==(const ParsedItem& other) const = default;
};
std::vector<ParsedItem> parsedItems;
// No case expects -100, so a value that was never written fails the comparison.
int16_t parsedDefault = -100;
int16_t parsedCount = -100;
int16_t endMarkerValue = 0;
std::string endMarkerText = "unset";

// Records the first menu, timestampm, as the script reader left it.
void RecordFirstMenu() {
    // The function runs once per table case and appends, so items of the case before have to go
    // first.
    parsedItems.clear();
    const Menu* menu = Menus[0];
    parsedDefault = menu->defaultIndex;
    parsedCount = menu->itemCount;
    for (int16_t i = 0; i < menu->itemCount; ++i) {
        // The text is copied into a std::string, so the comparison after the run does not depend
        // on the menu's own storage.
        parsedItems.push_back({menu->menuItems[i].text, menu->menuItems[i].value});
    }
    // The entry just past the counted items is the end marker, with an empty text and the value
    // -1. An empty menu has it at index 0, a menu of 24 items at index 24.
    endMarkerText = menu->menuItems[menu->itemCount].text;
    endMarkerValue = menu->menuItems[menu->itemCount].value;
}

// The body continues the header "[menu timestampm", so the caller supplies the closing bracket
// itself. The key script is empty because reading a menu needs no key.
Outcome ParseFirstMenu(const std::string& name, const std::string& body) {
    Script script;
    script.menus["timestampm"] = body;
    // If the script is refused before RecordFirstMenu runs, the count stays at -100 instead of
    // repeating the previous case's.
    parsedCount = -100;
    return RunDialog(name, script, "", RecordFirstMenu);
}

TEST(MenuSection, ItemsValuesAndDefault) {
    struct Case {
        const char* name;
        const char* body;
        std::vector<ParsedItem> items;
        int16_t defaultIndex;
    };
    // An item without a number takes its position as its value, so in crlf_line_ends both items
    // end up with 1 and the duplicate is accepted. Letters, equals signs and commas after the text
    // are skipped, which leaves 12 and the mark in the value=12 case. Values are kept in 16 bits:
    // 40000 - 65536 = -25536.
    const Case cases[] = {
        {"example", "\"A\"\n\"B\" *\n\"C\" 9\n", {{"A", 0}, {"B", 1}, {"C", 9}}, 1},
        {"no_mark_defaults_to_the_first", "\"Yes\"\n\"No\"\n", {{"Yes", 0}, {"No", 1}}, 0},
        {"value_then_mark", "\"Keep\" 5 *\n\"Skip\" 7\n", {{"Keep", 5}, {"Skip", 7}}, 0},
        {"mark_then_value", "\"Keep\" 5\n\"Skip\" * 7\n", {{"Keep", 5}, {"Skip", 7}}, 1},
        {"the_later_mark_wins", "\"A\" 3 *\n\"B\"\n\"C\" *\n", {{"A", 3}, {"B", 1}, {"C", 2}}, 2},
        {"the_last_number_wins", "\"A\" 3 4\n", {{"A", 4}}, 0},
        {"anything_else_is_ignored", "\"A\" value=12, default*\n", {{"A", 12}}, 0},
        {"crlf_line_ends", "\"A\" 1\r\n\"B\" *\r\n", {{"A", 1}, {"B", 1}}, 1},
        {"blank_lines_and_commas_between", "\n  \"A\"\n\n,\t\"B\"\n", {{"A", 0}, {"B", 1}}, 0},
        {"codes_are_kept", "\"^2Re^0try 50%%\"\n", {{"^2Re^0try 50%%", 0}}, 0},
        {"an_empty_menu", "\n", {}, 0},
        {"a_value_over_32767_wraps", "\"A\" 40000\n", {{"A", -25536}}, 0},
    };
    for (const Case& c : cases) {
        Outcome outcome = ParseFirstMenu(c.name, std::string("]\n") + c.body);
        // A failed run stops the whole test here, since parsedItems could still hold the items of
        // an earlier case.
        ASSERT_EQ(outcome.exitCode, 0) << c.name << "\n" << Dump(outcome);
        EXPECT_EQ(parsedItems, c.items) << c.name;
        EXPECT_EQ(parsedCount, static_cast<int16_t>(c.items.size())) << c.name;
        EXPECT_EQ(parsedDefault, c.defaultIndex) << c.name;
        EXPECT_EQ(endMarkerText, "") << c.name;
        EXPECT_EQ(endMarkerValue, -1) << c.name;
    }
}

// The value 3 after the closing quote shows that the 15 characters beyond the limit are dropped
// and reading goes on behind the quote.
TEST(MenuSection, ItemTextsKeepAtMostEightyCharacters) {
    const std::string longText(95, 'x');
    Outcome outcome = ParseFirstMenu("long_text", "]\n\"" + longText + "\" 3\n");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    ASSERT_EQ(parsedItems.size(), 1u);
    EXPECT_EQ(parsedItems[0].text, std::string(80, 'x'));
    EXPECT_EQ(parsedItems[0].value, 3);
}

// The upper bound of what is accepted; twenty_five_items in the error test below is the first
// count refused.
TEST(MenuSection, TwentyFourItemsFit) {
    std::string body = "]\n";
    for (int i = 0; i < kMaxMenuItems; ++i) body += "\"Item " + std::to_string(i) + "\"\n";
    Outcome outcome = ParseFirstMenu("items_24", body);
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(parsedCount, 24);
    EXPECT_EQ(parsedItems.back().text, "Item 23");
}

TEST(MenuSection, ScriptErrorsNameTheSectionAndLine) {
    // The leading newline ends the header line after the bracket, so "Item 0" stands one line
    // below the header and "Item 24", the 25th, 25 lines below.
    std::string tooMany = "\n";
    for (int i = 0; i < kMaxMenuItems + 1; ++i) tooMany += "\"Item " + std::to_string(i) + "\"\n";
    struct Case {
        const char* name;
        std::string body;  // after "[menu timestampm"
        int line;          // of the fault, counted from the header's line
    };
    const Case cases[] = {
        {"missing_bracket", "\n\"A\"\n", 1},
        {"missing_quote", "]\nRetry\n", 1},
        {"empty_text", "]\n\"A\"\n\"\" 4\n", 2},
        {"tab_inside_quotes", "]\n\"A\tB\"\n", 1},
        // A 25th item is refused where it stands, never stored.
        {"twenty_five_items", "]" + tooMany, 25},
    };
    for (const Case& c : cases) {
        Script script;
        script.menus["timestampm"] = c.body;
        // The header line "[menu timestampm" follows the [macro] section.
        Outcome outcome = RunDialog(c.name, script, "", RecordFirstMenu);
        const std::string text = dialog_test::ScriptText(script);
        // Lines count from 1, and each newline ahead of the header adds one.
        int headerLine = 1;
        for (size_t i = 0; i < text.find("[menu timestampm"); ++i) headerLine += text[i] == '\n';
        EXPECT_EQ(outcome.exitCode, 10) << c.name << "\n" << Dump(outcome);
        EXPECT_EQ(outcome.rows[22], "Error in .INF, [menu timestampm], line " +
                                        std::to_string(headerLine + c.line) + ".")
            << c.name;
    }
}

std::vector<std::string> texts;
int16_t textsDefault = -100;
std::vector<int16_t> positions;

TEST(MenuSection, ItemTextsAndValuePositions) {
    Script script;
    script.menus["timestampm"] = "]\n\"Zero\" 0\n\"Five\" 5 *\n\"Nine\" 9\n\"Five again\" 5\n";
    Outcome outcome = RunDialog("texts_and_values", script, "", [] {
        texts.clear();
        positions.clear();
        // The array ends with a null pointer and is the caller's to release, so the texts are
        // copied out before NearFree.
        const char** array = MenuItemTexts(Menus[0], &textsDefault);
        for (int i = 0; array[i] != nullptr; ++i) texts.push_back(array[i]);
        dos::NearFree(array);
        // 5 belongs to positions 1 and 3, and the first match wins. 7 is in no item, and -1,
        // though it is the end marker's value, does not find the marker at position 4.
        for (int value : {0, 5, 9, 7, -1})
            positions.push_back(MenuIndexOfValue(Menus[0], static_cast<int16_t>(value)));
    });
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(texts, (std::vector<std::string>{"Zero", "Five", "Nine", "Five again"}));
    EXPECT_EQ(textsDefault, 1);
    // A value no item has gives the first position.
    EXPECT_EQ(positions, (std::vector<int16_t>{0, 1, 2, 0, 0}));
}

int16_t menuResult = -100;
// -1 asks for no preset, so the menu opens on the item marked in the script.
int16_t menuPreset = -1;

// Builds a welcome screen that has both an input box and an included menu, the two things
// RunScreenMenu needs.
Script ValuedMenuScript(const std::string& items) {
    Script script;
    script.menus["contorexit"] = "]\n" + items;
    script.screens["welcome"] =
        "{at 0 2}Continue?\n{at 0 4}{input 10 30 8}\n{include menu contorexit}\n";
    return script;
}

void RunWelcomeMenu() {
    menuResult = RunScreenMenu(Screens[28], menuPreset);
}

TEST(MenuSection, ScreenMenuReturnsTheChosenItemsValue) {
    struct Case {
        const char* name;
        int16_t preset;
        const char* keys;
        int16_t value;
    };
    // In third_item the menu opens on "Ask", the first DOWN reaches "Stop" and the second stays
    // there, giving 9. Preset 7 matches no item and falls back to the first, whose value is 0.
    // Preset 9 opens on "Stop", and UP moves to "Ask" with 5.
    const Case cases[] = {
        {"third_item", -1, "DOWN DOWN ENTER", 9},
        {"opens_on_the_default", -1, "ENTER", 5},
        {"preset_five_opens_on_the_second", 5, "ENTER", 5},
        {"preset_seven_opens_on_the_first", 7, "ENTER", 0},
        {"preset_nine", 9, "UP ENTER", 5},
    };
    for (const Case& c : cases) {
        menuPreset = c.preset;
        // Without the reset, a menu that never returned could pass on the result of the case
        // before.
        menuResult = -100;
        Outcome outcome = RunDialog(
            c.name, ValuedMenuScript("\"Go on\" 0\n\"Ask\" 5 *\n\"Stop\" 9\n"), c.keys, [] {
                ShowScreen(Screens[28]);
                RunWelcomeMenu();
            });
        EXPECT_EQ(outcome.exitCode, 0) << c.name << "\n" << Dump(outcome);
        EXPECT_EQ(menuResult, c.value) << c.name;
    }
}

TEST(MenuSection, ScreenMenuIsDrawnInTheInputBox) {
    // The key script is empty, so the run ends while the menu waits for a key and leaves the menu
    // on the screen to be read.
    menuPreset = -1;
    Outcome outcome =
        RunDialog("menu_drawn", ValuedMenuScript("\"Go on\" 0\n\"Stop\" 9\n"), "", [] {
            ShowScreen(Screens[28]);
            RunWelcomeMenu();
        });
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    EXPECT_EQ(outcome.rows[2], "Continue?");
    EXPECT_EQ(outcome.rows[4], "          ┌────────────────────────────┐") << Dump(outcome);
    EXPECT_EQ(dialog_test::CellText(5, 13, 5), "Go on");
    EXPECT_EQ(dialog_test::CellText(6, 13, 4), "Stop");
    // The bottom border follows directly on the two item rows, 5 and 6.
    EXPECT_EQ(outcome.rows[7], "          └────────────────────────────┘") << Dump(outcome);
}

TEST(MenuSection, AnEmptyScreenMenuGivesTheEndMarkersValue) {
    menuPreset = -1;
    // No keys are given and the run still ends with 0, so an empty menu returns without waiting
    // for one.
    Outcome outcome = RunDialog("menu_empty", ValuedMenuScript("\n"), "", [] {
        ShowScreen(Screens[28]);
        RunWelcomeMenu();
    });
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(menuResult, -1);
}

TEST(MenuSection, ScreenMenuWithoutAMenuOrInputBoxEndsWithTheUnknownError) {
    struct Case {
        const char* name;
        const char* welcome;
    };
    const Case cases[] = {
        {"no_menu", "{at 0 4}{input 10 30 8}\n"},
        {"no_input_box", "{include menu contorexit}\n"},
    };
    for (const Case& c : cases) {
        Script script = ValuedMenuScript("\"Go on\"\n");
        // Replacing the screen takes away the include or the input box, while the menu section
        // itself stays defined in both cases.
        script.screens["welcome"] = c.welcome;
        menuPreset = -1;
        Outcome outcome = RunDialog(c.name, script, "ENTER", [] {
            ShowScreen(Screens[28]);
            RunWelcomeMenu();
        });
        EXPECT_EQ(outcome.exitCode, 40) << c.name << "\n" << Dump(outcome);
        // Just the first 29 characters, the length of the message, are compared, so the row may go
        // on after them.
        EXPECT_EQ(outcome.rows[22].substr(0, 29), "Unknown Error (maybe in INF?)") << c.name;
    }
}

}  // namespace
