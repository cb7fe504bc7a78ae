// The [screen NAME] and [color] parsers: every command, text blocks and
// variable references, includes with inheritance, and the script errors.
#include <gtest/gtest.h>

#include <string>

#include "screen_fixture.h"
#include "ui/menu.h"
#include "ui/screen_display.h"

namespace {

using screen_test::Outcome;
using screen_test::RunScript;
using screen_test::Script;

// Feeds short scripts to the installer's screen and color parsers and compares the parsed result,
// or the error message and exit code, with what is expected. For accepted scripts, Describe turns
// a parsed screen into one line of text, so a case is just a body and a string; ParseAndDescribe
// does the run and calls it inside the body, while the parsed screens are there to read. For
// refused scripts the run ends with exit code 10 and the message is read from row 22. Every run
// needs a scratch name of its own, and limits are tested from both sides, such as 24 and 25 text
// lines.
int IndexOf(const Screen* screen) {
    for (int i = 0; i < ScreenCount; ++i) {
        if (Screens[i] == screen)
            return i;
    }
    return -1;
}

// A parsed screen in one line: settings, then " | " and each item.
std::string Describe(const Screen* s) {
    // ScreenNamed gives null for a name it does not find, which then shows as a plain mismatch in
    // the test.
    if (s == nullptr)
        return "(none)";
    std::string out = "clear " + std::to_string(s->clearLeft) + " " + std::to_string(s->clearTop) +
                      " " + std::to_string(s->clearRight) + " " + std::to_string(s->clearBottom);
    // The script's order is column, width, height, with the row taken from the row counter; here
    // the row comes second. So {input 20 40 5} at row 10 prints as "input 20 10 40 5".
    if (s->inputWidth != 0 || s->inputHeight != 0 || s->inputColumn != 0 || s->inputRow != 0) {
        out += "; input " + std::to_string(s->inputColumn) + " " + std::to_string(s->inputRow) +
               " " + std::to_string(s->inputWidth) + " " + std::to_string(s->inputHeight);
    }
    out += "; height " + std::to_string(s->height);
    // 0xFF means that no colour was given. It prints as 255 in the items below.
    if (s->foreground != 0xFF || s->background != 0xFF) {
        out += "; color " + std::to_string(s->foreground) + " " + std::to_string(s->background);
    }
    if (s->helpScreen != -1)
        out += "; help " + std::to_string(s->helpScreen);
    if (s->menu != nullptr)
        out += "; menu";
    if (s->list != nullptr)
        out += "; list";
    // Items print in list order as kind@column,row. The expected strings rely on the kind numbers:
    // 0 and 1 are text and centred text, 2 and 3 a relative and an absolute include, 4 and 5 a
    // line and a centred line, 6 and 7 a box and a centred box. Renumbering the kinds breaks them.
    for (const ScreenItem* item = s->items; item != nullptr; item = item->next) {
        out += " | " + std::to_string(item->kind) + "@" + std::to_string(item->column) + "," +
               std::to_string(item->row);
        // The item's data pointer has no type of its own; the kind decides what it points to. A
        // new kind needs a case here, or the default branch reads its data as a box.
        switch (item->kind) {
            case kItemText:
            case kItemTextCentred: {
                // The lines end with a null pointer and are joined by "/". A blank last line
                // therefore shows as a trailing slash, as in "one/two/three/".
                char** lines = static_cast<char**>(item->data);
                for (int i = 0; lines[i] != nullptr; ++i)
                    out += std::string(i ? "/" : " ") + lines[i];
                break;
            }
            case kItemIncludeRelative:
            case kItemIncludeAbsolute:
                // An included screen prints as its index and is not followed, so its own items do
                // not appear here.
                out += " screen " + std::to_string(IndexOf(static_cast<Screen*>(item->data)));
                break;
            case kItemLine:
            case kItemLineCentred: {
                // A character of 0 stands for the default line character; the parser stores the 0
                // as it is.
                const ScreenLine* line = static_cast<const ScreenLine*>(item->data);
                out += " " + std::to_string(line->length) + " " + std::to_string(line->character) +
                       " " + std::to_string(line->foreground) + " " +
                       std::to_string(line->background);
                break;
            }
            default: {
                const ScreenBox* box = static_cast<const ScreenBox*>(item->data);
                out += " " + std::to_string(box->width) + " " + std::to_string(box->height) + " " +
                       std::to_string(box->style) + " " + std::to_string(box->foreground) + " " +
                       std::to_string(box->background);
                break;
            }
        }
    }
    return out;
}

// Parses a script whose screen "header" (and others, where given) has the
// body, and describes the screen asked for.
std::string ParseAndDescribe(const std::string& test, Script script, const char* which,
                             Outcome* outcome = nullptr) {
    std::string description;
    // The description is built inside the run and only the string is carried out of it, so nothing
    // points into the parsed data afterwards.
    Outcome run = RunScript(test, script, "", [&description, which] {
        description = Describe(screen_test::ScreenNamed(which));
    });
    // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a function
    // that returns a string.
    EXPECT_EQ(run.exitCode, 0) << screen_test::Dump(run.rows);
    if (outcome != nullptr)
        *outcome = run;
    return description;
}

struct ParseCase {
    const char* name;
    const char* body;  // of [screen header]
    const char* expected;
};

// The height is the row counter after the last command: {at 5 3} and one line of text give 3 + 1 =
// 4. A box or a line moves the counter by one row, but an input box by its full height, so {input
// 20 40 5} at row 10 puts the next text on row 15. "high" or "hi" adds 8 to a colour, so yellow is
// 6 and hi yellow 14. Variables are stored as % and a three-digit index.
TEST(ScreenParser, CommandsAndTextOfOneScreen) {
    const ParseCase cases[] = {
        {"empty", "", "clear 0 0 79 24; height 0"},
        {"at with row, text on the same line", "{at 5 3}Hello\n",
         "clear 0 0 79 24; height 4 | 0@5,3 Hello"},
        {"at without row keeps the row counter", "a\n{at 7}b\n",
         "clear 0 0 79 24; height 2 | 0@0,0 a | 0@7,1 b"},
        {"two commands on one line", "{at 0 2}{center on}Mid\n",
         "clear 0 0 79 24; height 3 | 1@0,2 Mid"},
        {"center off again", "{center on}a\n{center off}b\n",
         "clear 0 0 79 24; height 2 | 1@0,0 a | 0@0,1 b"},
        {"CENTER ON in capitals", "{CENTER ON}a\n", "clear 0 0 79 24; height 1 | 1@0,0 a"},
        {"blank line before the next header is a row of the block", "one\ntwo\nthree\n\n",
         "clear 0 0 79 24; height 4 | 0@0,0 one/two/three/"},
        {"a box takes only its top row", "{box 40 6}\n{at 2}inside\n",
         "clear 0 0 79 24; height 2 | 6@0,0 40 6 0 255 255 | 0@2,1 inside"},
        {"box with style and colours", "{box 20 5 4 yellow, blue}\n",
         "clear 0 0 79 24; height 1 | 6@0,0 20 5 4 6 1"},
        {"box style 5 is the last one", "{box 20 5 5}\n",
         "clear 0 0 79 24; height 1 | 6@0,0 20 5 5 255 255"},
        {"centred box", "{center on}{box 30 4}\n",
         "clear 0 0 79 24; height 1 | 7@0,0 30 4 0 255 255"},
        {"line of the default character", "{line 80}\n",
         "clear 0 0 79 24; height 1 | 4@0,0 80 0 255 255"},
        {"line of double lines", "{line 10 205}\n",
         "clear 0 0 79 24; height 1 | 4@0,0 10 205 255 255"},
        {"line with 0 and a colour keeps the default character", "{line 10 0 yellow}\n",
         "clear 0 0 79 24; height 1 | 4@0,0 10 0 6 255"},
        {"line with colour and no character", "{line 10 high white, red}\n",
         "clear 0 0 79 24; height 1 | 4@0,0 10 0 15 4"},
        {"centred line", "{center on}{line 20}\n",
         "clear 0 0 79 24; height 1 | 5@0,0 20 0 255 255"},
        {"clear with four numbers", "{clear 10 5 10 20}\n", "clear 10 5 10 20; height 0"},
        {"clear all", "{clear 1 2 3 4}{clear all}\n", "clear 0 0 79 24; height 0"},
        {"color with both parts", "{color high white, red}\n",
         "clear 0 0 79 24; height 0; color 15 4"},
        {"color hi and high background", "{color hi yellow , high blue}\n",
         "clear 0 0 79 24; height 0; color 14 9"},
        {"help by name in any case", "{help DOSshell}\n", "clear 0 0 79 24; height 0; help 44"},
        {"help in lower case", "{help dosshell}\n", "clear 0 0 79 24; height 0; help 44"},
        {"input takes the row counter and advances it", "{at 0 10}{input 20 40 5}\nbelow\n",
         "clear 0 0 79 24; input 20 10 40 5; height 16 | 0@0,15 below"},
        {"percent pairs are kept", "50%% done\n", "clear 0 0 79 24; height 1 | 0@0,0 50%% done"},
        {"caret codes are kept", "^2red^0 ^^\n", "clear 0 0 79 24; height 1 | 0@0,0 ^2red^0 ^^"},
        {"variable as its index", "%DPATH\\x\n", "clear 0 0 79 24; height 1 | 0@0,0 %005\\x"},
        {"macro variable in any case", "(%defaultdest)\n",
         "clear 0 0 79 24; height 1 | 0@0,0 (%008)"},
        {"variable name ends at the first other character", "%SFILE.EXE\n",
         "clear 0 0 79 24; height 1 | 0@0,0 %001.EXE"},
        {"carriage returns are dropped", "{at 1 1}\r\nab\r\n\r\n",
         "clear 0 0 79 24; height 3 | 0@1,1 ab/"},
        {"text at the end of the file without a line end", "last",
         "clear 0 0 79 24; height 1 | 0@0,0 last"},
        {"rest of the header line is ignored", "", "clear 0 0 79 24; height 0"},
    };
    int n = 0;
    for (const ParseCase& c : cases) {
        Script script;
        script.screenCount = 1;
        script.screens["header"] = c.body;
        // The running number gives each case its own scratch directory, as the case names hold
        // blanks and punctuation.
        EXPECT_EQ(ParseAndDescribe("parse" + std::to_string(n++), script, "header"), c.expected)
            << "case: " << c.name;
    }
}

// The rest of the header line holds a command on purpose: if it were obeyed, the text would be at
// 5,5 and not at 0,0. RunText is used because the header line itself has to be written out.
TEST(ScreenParser, HeaderLineRestIsIgnored) {
    std::string text = "[screen header] anything here {at 5 5}\nHi\n";
    std::string description;
    Outcome run =
        screen_test::RunText("headerrest", text, "", [&] { description = Describe(Screens[0]); });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(description, "clear 0 0 79 24; height 1 | 0@0,0 Hi");
}

// The largest block accepted; the error cases below refuse one line more.
TEST(ScreenParser, TextBlockOfTwentyFourLinesIsAccepted) {
    std::string body;
    for (int i = 0; i < 24; ++i) body += "line " + std::to_string(i) + "\n";
    Script script;
    script.screenCount = 1;
    script.screens["header"] = body;
    std::string description = ParseAndDescribe("lines24", script, "header");
    EXPECT_NE(description.find("height 24"), std::string::npos) << description;
}

TEST(ScreenParser, LineOf119CharactersIsAccepted) {
    Script script;
    script.screenCount = 1;
    // 115 letters and %DPATH stored as its four characters: 119 in all.
    script.screens["header"] = std::string(115, 'x') + "%DPATH\n";
    // The limit applies to the line as stored, not as typed: this one is 121 characters in the
    // script and 119 once %DPATH has become %005.
    std::string description = ParseAndDescribe("line119", script, "header");
    EXPECT_NE(description.find(std::string(115, 'x') + "%005"), std::string::npos);
}

TEST(ScreenParser, IncludesPlaceItemsAndInheritInputBox) {
    Script script;
    script.screenCount = 5;
    // The input box takes rows 0 to 3, so Title lands on row 4 and the screen's height is 5. The
    // relative includes below advance by that 5.
    script.screens["header"] = "{input 10 30 4}\nTitle\n{help helppath1}\n";
    script.screens["footer"] = "{at 0 2}{include screen header}\nafter\n";
    script.screens["footer1"] = "{at 3 4}{include screen header relative}\nafter\n";
    script.screens["footer2"] = "{input 1 2 3}\n{at 5 9}{include screen HEADER relative}\n";
    // Both includes are absolute, so neither moves the row counter and the height stays 6. footer1
    // could only pass on the shifted input box 13 4 30 4; the expected 10 0 30 4 shows that
    // header, included first, supplied it.
    script.screens["installing"] =
        "{at 2 6}{include screen header absolute}{include screen footer1}\n";
    EXPECT_EQ(ParseAndDescribe("incabs", script, "footer"),
              "clear 0 0 79 24; input 10 0 30 4; height 3; help 25 | 3@0,2 screen 0 | 0@0,2 after");
    // The relative include advances by the included height (5) and shifts the
    // inherited input box by the include position.
    EXPECT_EQ(
        ParseAndDescribe("increl", script, "footer1"),
        "clear 0 0 79 24; input 13 4 30 4; height 10; help 25 | 2@3,4 screen 0 | 0@3,9 after");
    // A screen with its own input box keeps it.
    EXPECT_EQ(ParseAndDescribe("incown", script, "footer2"),
              "clear 0 0 79 24; input 1 0 2 3; height 14; help 25 | 2@5,9 screen 0");
    // Absolute: the input box copied unchanged; the first include wins.
    EXPECT_EQ(
        ParseAndDescribe("incfirst", script, "installing"),
        "clear 0 0 79 24; input 10 0 30 4; height 6; help 25 | 3@2,6 screen 0 | 3@2,6 screen 2");
}

// Inheritance fills only what is still unset. The footer's own help, 13, is set before the include
// and survives header's 25, while the menu arrives as retry from the include and is replaced by
// the later {include menu timestampm}.
TEST(ScreenParser, SettingsAfterAnIncludeOverrideInheritedOnes) {
    Script script;
    script.screenCount = 2;
    script.screens["header"] = "{help helppath1}{include menu retry}\n";
    script.screens["footer"] = "{help nohelp}{include screen header}{include menu timestampm}\n";
    std::string menus;
    Outcome run = RunScript("override", script, "", [&menus] {
        menus = std::string(Screens[0]->menu == Menus[2] ? "retry" : "?") + " " +
                (Screens[1]->menu == Menus[0] ? "timestampm" : "?") + " " +
                std::to_string(Screens[1]->helpScreen);
    });
    EXPECT_EQ(run.exitCode, 0) << screen_test::Dump(run.rows);
    // Its own help set before the include stays; its menu set after overrides.
    EXPECT_EQ(menus, "retry timestampm 13");
}

// The list goes into the prefix because an include finds only names defined earlier in the script.
// Comparing pointers shows that the including screen refers to the same list and menu, not to
// copies.
TEST(ScreenParser, IncludedListAndMenuAreInherited) {
    Script script;
    script.prefix = "[list sdisks]\n1:DISK1,\"Disk one\"\n";
    script.screenCount = 2;
    script.screens["header"] = "{include list sdisks}{include menu contorexit}\n";
    script.screens["footer"] = "{include screen header}\n";
    bool inherited = false;
    Outcome run = RunScript("inclist", script, "", [&inherited] {
        inherited = Screens[1]->list == Lists[0] && Screens[1]->menu == Menus[1];
    });
    EXPECT_EQ(run.exitCode, 0) << screen_test::Dump(run.rows);
    EXPECT_TRUE(inherited);
}

// The third line holds two entries, since a comma after the background starts the next number. The
// later "3 = green" replaces the whole entry: its background goes back to 255 and does not keep
// the 9 of high blue. Here the background may be left out, unlike in a screen's {color}.
TEST(ColorSection, FillsNumberedColors) {
    Script script;
    script.prefix =
        "[color]\n1 = high white, blue\n2 = red\n3=hi yellow , high blue, 4 = black,white\n"
        "3 = green\n";
    script.screenCount = 0;
    std::string pairs;
    Outcome run = RunScript("colors", script, "", [&pairs] {
        for (int i = 0; i < kNumberedColorCount; ++i) {
            pairs += std::to_string(NumberedColors[i].foreground) + "," +
                     std::to_string(NumberedColors[i].background) + " ";
        }
    });
    EXPECT_EQ(run.exitCode, 0) << screen_test::Dump(run.rows);
    // A later entry for the same number replaces the earlier one; 0 is never set.
    EXPECT_EQ(pairs, "255,255 15,1 4,255 2,255 0,7 255,255 255,255 255,255 255,255 255,255 ");
}

struct ErrorCase {
    const char* name;
    const char* prefix;   // [color] and lists
    const char* body;     // of [screen header]
    const char* message;  // row 22, up to the line number
};

TEST(ScreenParser, ScriptErrorsEndWithTheirMessages) {
    const char* kSyntax = "Error in .INF, [screen header], line ";
    std::string lines25;
    for (int i = 0; i < 25; ++i) lines25 += "l\n";
    std::string line120 = std::string(120, 'y') + "\n";
    // Typed, this line has 122 characters; stored, it has 116 + 4 = 120, one too many.
    std::string line120var = std::string(116, 'y') + "%DPATH\n";
    // A variable name after '%' holds at most 79 characters.
    std::string name79 = "%" + std::string(79, 'N') + "\n";
    std::string name80 = "%" + std::string(80, 'N') + "\n";
    // The message runs past the row; its first 80 columns show.
    std::string undefined79 = ("Error in .INF, " + std::string(79, 'N')).substr(0, 80);
    // Some cases keep pointers from c_str(), so the strings above must stay alive and unchanged
    // until the loop ends. The messages stop before the line number because the check compares
    // only the beginning of the row.
    const ErrorCase cases[] = {
        {"missing ] of the header", "", nullptr, kSyntax},
        {"unknown command", "", "{colour red, blue}\n", kSyntax},
        {"missing }", "", "{at 5 5\nHi\n", kSyntax},
        {"at without a number", "", "{at}\n", kSyntax},
        {"center with another word", "", "{center yes}\n", kSyntax},
        {"clear left beyond right", "", "{clear 10 5 9 20}\n", kSyntax},
        {"clear top beyond bottom", "", "{clear 10 21 10 20}\n", kSyntax},
        {"clear with a word other than all", "", "{clear most}\n", kSyntax},
        {"clear with three numbers", "", "{clear 1 2 3}\n", kSyntax},
        {"color needs both parts", "", "{color white}\n", kSyntax},
        {"color name unknown", "", "{color pink, blue}\n", kSyntax},
        {"high without a colour", "", "{color high, blue}\n", kSyntax},
        {"input needs three numbers", "", "{input 1 2}\n", kSyntax},
        {"line without a length", "", "{line}\n", kSyntax},
        {"box without a height", "", "{box 10}\n", kSyntax},
        {"box frame style beyond 5", "", "{box 10 5 6}\n", kSyntax},
        {"include of another kind word", "", "{include picture footer}\n", kSyntax},
        {"include screen naming a menu", "", "{include screen retry}\n", kSyntax},
        {"include menu naming a list", "[list sdisks]\nA\n", "{include menu sdisks}\n", kSyntax},
        {"text block of 25 lines", "", lines25.c_str(), kSyntax},
        {"text line of 120 characters", "", line120.c_str(), kSyntax},
        {"line over 119 after the variable", "", line120var.c_str(), kSyntax},
        {"variable name of 80 characters", "", name80.c_str(), kSyntax},
        {"variable name of 79 characters is looked up", "", name79.c_str(), undefined79.c_str()},
        {"help outside the screen table", "", "{help nosuchpage}\n",
         "Error in .INF, nosuchpage used before defined, [screen header], line "},
        {"include of an undefined name", "", "{include screen nothing}\n",
         "Error in .INF, nothing used before defined, [screen header], line "},
        {"include of a screen defined later", "", "{include screen footer}\n",
         "Error in .INF, footer used before defined, [screen header], line "},
        {"variable that is not defined", "", "Value %NOSUCH here\n",
         "Error in .INF, NOSUCH used before defined, [screen header], line "},
        {"variable naming a menu", "", "%retry\n",
         "Error in .INF, retry used before defined, [screen header], line "},
        // The blank is the name's first character and the word after it goes on.
        {"lone percent before a blank", "", "100 % sure\n",
         "Error in .INF,  sure used before defined, [screen header], line "},
        {"color number outside 1 to 9", "[color]\n10 = red\n", "", "Error in .INF, [color], line "},
        {"color without =", "[color]\n1 red\n", "", "Error in .INF, [color], line "},
        {"color with high background where", "[color]\n1 = red, pink\n", "",
         "Error in .INF, [color], line "},
        {"color missing ]", "[color\n1 = red\n", "", "Error in .INF, [color], line "},
    };
    int n = 0;
    for (const ErrorCase& c : cases) {
        std::string text = "[macro]\nDEFAULTDEST = \"C:\\LEARN\"\n" + std::string(c.prefix);
        // The menus are defined so that retry exists as a name of the wrong kind. {include screen
        // retry} is then a syntax error, while %retry reports the name as used before defined.
        for (int i = 0; i < kFixedMenuCount; ++i) {
            text += std::string("[menu ") + FixedMenuNames[i] + "]\n\"OK\"\n";
        }
        // A null body stands for a header without its "]", which a body placed after the header
        // could not express.
        text += c.body == nullptr ? std::string("[screen header\nHi\n")
                                  : std::string("[screen header]\n") + c.body;
        // footer comes after header, so including it from header asks for a name that exists but
        // is not yet defined.
        text += "[screen footer]\n";
        Outcome run = screen_test::RunText("error" + std::to_string(n++), text, "", nullptr);
        EXPECT_EQ(run.exitCode, 10) << "case: " << c.name << "\n" << screen_test::Dump(run.rows);
        // rfind with position 0 tests whether the row starts with the message.
        EXPECT_EQ(run.rows[22].rfind(c.message, 0), 0u) << "case: " << c.name << "\n"
                                                        << screen_test::Dump(run.rows);
    }
}

// Compares the whole row, so the line number is checked as well. It counts from the start of the
// script, not from the section's header.
TEST(ScreenParser, ErrorReportsTheLineOfTheFault) {
    // Lines: 1 [macro], 2 DEFAULTDEST, 3 [screen header], 4 text, 5 the fault.
    std::string text = "[macro]\nDEFAULTDEST = \"C:\\\"\n[screen header]\nText\n{box 10 5 9}\n";
    Outcome run = screen_test::RunText("errorline", text, "", nullptr);
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_EQ(run.rows[22], "Error in .INF, [screen header], line 5.");
}

// Screens that each include the one before twice: drawing doubles with every
// screen. What a screen draws is counted while it is read, and the include
// that takes it past 16,000 items is the script error of its section.
TEST(ScreenParser, ItemsDrawnThroughIncludesAreBounded) {
    // An include counts as one item plus what its screen draws. With two includes the counts run
    // 1, 4, 10 and so on, reaching 12,286 for screen 12, under the bound, and 24,574 for screen
    // 13, over it. In three_times the reading stops at screen 8, so the rest of the 36 sections is
    // not reached.
    struct Case {
        const char* name;
        int includes;  // of the screen before, in every screen after header
        int screens;   // screens in the script
        int exitCode;
        const char* row22;
    };
    // Twice: screen k draws 3 x 2^k - 2 items; screen 13 (nohelp) 24,574.
    // Three times: screen k draws (5 x 3^k - 3) / 2; screen 8 (helpframe) 16,401.
    const Case cases[] = {
        {"twice_13", 2, 13, 0, ""},
        {"twice_14", 2, 14, 10, "Error in .INF, [screen nohelp], line 28."},
        {"three_times", 3, 36, 10, "Error in .INF, [screen helpframe], line 18."},
    };
    for (const Case& c : cases) {
        std::string text = "[screen header]\nx\n";
        for (int i = 1; i < c.screens; ++i) {
            text += std::string("[screen ") + FixedScreenNames[i] + "]\n";
            for (int k = 0; k < c.includes; ++k)
                text += std::string("{include screen ") + FixedScreenNames[i - 1] + "}";
            text += "\n";
        }
        int32_t lastDrawn = -1;
        Outcome run = screen_test::RunText(c.name, text, "", [&] {
            // ScreenCount is the number of screens read, so this is the last one in the script.
            // Showing it also draws through the whole chain of includes just under the bound.
            lastDrawn = Screens[ScreenCount - 1]->drawnItems;
            ShowScreen(Screens[ScreenCount - 1]);
        });
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << screen_test::Dump(run.rows);
        if (c.exitCode != 0) {
            EXPECT_EQ(run.rows[22], c.row22) << c.name;
        } else {
            EXPECT_EQ(lastDrawn, 12286) << c.name;
            // The includes are absolute and sit at 0,0, so every "x" falls on the same cell and
            // the row shows a single one.
            EXPECT_EQ(run.rows[0], "x") << c.name;
        }
    }
}

// A screen's text is ten rows of 60 characters, so 40 screens alone hold 24,000 characters, the
// whole budget, and the table has more than 40. The exit code is the same 10 as for script errors,
// so only the message tells the two apart.
TEST(ScreenParser, ExhaustedHeapEndsWithTheMemoryMessage) {
    Script script;
    std::string body;
    for (int i = 0; i < 10; ++i) body += std::string(60, 'm') + "\n";
    for (int i = 0; i < kFixedScreenCount; ++i) script.screens[FixedScreenNames[i]] = body;
    Outcome run = screen_test::RunText("nomemory", screen_test::ScriptText(script), "", nullptr,
                                       machine::Adapter::kVga, 24000);
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_EQ(run.rows[22], "Not enough memory (Setup needs at least 128K).")
        << screen_test::Dump(run.rows);
}

// Asking for a screen that does not exist shows the badmacro screen, with %SECTION replaced by the
// name asked for, and ends the run with exit code 255. The script itself is valid; the failure
// comes from the call in the body, after reading.
TEST(ScreenParser, BadmacroShowsTheNameAskedFor) {
    Script script;
    script.screenCount = 11;
    script.screens["badmacro"] =
        "{at 0 22}Setup cannot find [%SECTION] in SETUP.INF.\nSecond line\n";
    Outcome run =
        RunScript("badmacro", script, "", [] { RequireSymbol("NOSUCHTHING", kSymbolScreen); });
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.rows[22], "Setup cannot find [NOSUCHTHING] in SETUP.INF.")
        << screen_test::Dump(run.rows);
}

}  // namespace
