// Help frames: chain navigation and its beeps, help on help, no help, the
// shadow band, page colours from the frame, the display restored on Esc,
// links to screens the script lacks and chains that loop.
#include "ui/help_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_fixture.h"
#include "ui/screen_display.h"

namespace {

using screen_test::AttributeAt;
using screen_test::Dump;
using screen_test::DumpedRows;
using screen_test::Outcome;
using screen_test::RunScript;
using screen_test::Script;

// Index in Screens of the entry that the script fills under the name "welcome"; the two have to
// stay in step, or the tests would show some other screen.
constexpr int kWelcome = 28;
// The frame covers columns 10 to 69 and rows 5 to 19, and a page's own positions count from its
// top left corner: {at 2 1} lands on column 12, row 6. There is no {help} here on purpose, so a
// test can use the frame with or without a help-on-help link.
constexpr const char* kFrame = "{clear 10 5 69 19}{color black, white}{at 10 5}{box 60 15 1}\n";

// A dialog with a three-page chain (helppath1 > helppath2 > lumpathhlp) and
// a frame whose help-on-help chain is helponhelp1 > virus.
Script ThreePageScript() {
    // Tests take this script and overwrite single entries, so the links between the pages can be
    // changed without defining the rest again.
    Script script;
    script.screens["helpframe"] = std::string(kFrame) + "{help helponhelp1}\n";
    script.screens["helppath1"] = "{at 2 1}Page one\n{help helppath2}\n";
    script.screens["helponhelp1"] = "{at 2 1}About help\n{help virus}\n";
    script.screens["virus"] = "{at 2 1}About help, more\n";
    script.screens["welcome"] = "{help helppath1}Welcome to the test\n";
    script.screens["helppath2"] = "{at 2 1}Page two\n{help lumpathhlp}\n";
    script.screens["lumpathhlp"] = "{at 2 1}Page three\n";
    return script;
}

// The body returns once Enter is read outside help, and the run then ends with exit code 0. A
// script that stops earlier leaves its last display in place for the attribute checks.
void ShowWelcomeAndWait() {
    ShowScreen(Screens[kWelcome]);
    WaitForEnter();
}

// The page on display: the text on row 6 after the frame's border.
std::string PageOf(const std::vector<std::string>& rows) {
    // Row 6 is the frame's top row 5 plus the 1 from the pages' {at 2 1}. A frame or page placed
    // elsewhere would need another row here.
    const std::string& row = rows[6];
    size_t start = row.find("║ ");
    if (start == std::string::npos)
        return "(no frame)";
    // The border character takes more than one byte in the row's text, so the length of the search
    // string is used and not a fixed 2.
    std::string text = row.substr(start + std::string("║ ").size());
    // Two spaces in a row mark the end of the text. Page texts may therefore hold single spaces,
    // as "About help, more" does, but not double ones.
    size_t end = text.find("  ");
    return text.substr(0, end);
}

struct NavigationCase {
    const char* keys;   // after F1; each key is followed by a dump
    const char* pages;  // the page after each key
    // Beeps are counted over the whole run, so the closing Esc and Enter must add none.
    int beeps;
};

// Each key is followed by a dump, so a wrong move shows at its own step. On "END END PGDN UP PGUP"
// the first End reaches page three, the second End and PgDn beep there, and Up and PgUp walk back
// to page one: two beeps.
TEST(HelpFrame, ThreePageChainNavigation) {
    const NavigationCase cases[] = {
        {"RIGHT RIGHT RIGHT", "Page two,Page three,Page three", 1},
        {"DOWN PGDN HOME END LEFT", "Page two,Page three,Page one,Page three,Page two", 0},
        {"LEFT UP PGUP HOME", "Page one,Page one,Page one,Page one", 4},
        {"END END PGDN UP PGUP", "Page three,Page three,Page three,Page two,Page one", 2},
        {"SPACE ENTER \"x\"", "Page one,Page one,Page one", 3},
    };
    int n = 0;
    for (const NavigationCase& c : cases) {
        std::string keys = "F1 dump @DIR/start";
        std::vector<std::string> names;
        std::string key;
        std::string list = c.keys;
        size_t at = 0;
        int k = 0;
        // Splits the keys at single spaces and gives the dumps the names k0, k1 and so on. A
        // quoted key must not contain a space, or it would be cut in two.
        while (at < list.size()) {
            size_t space = list.find(' ', at);
            key = list.substr(at, space == std::string::npos ? std::string::npos : space - at);
            keys += " " + key + " dump @DIR/k" + std::to_string(k++);
            // Setting the position to the list's size ends the loop after the last key, which has
            // no space behind it.
            at = space == std::string::npos ? list.size() : space + 1;
        }
        // Esc closes help and Enter ends the wait on the dialog; without both the run could not
        // end with code 0.
        keys += " ESC ENTER";
        Outcome run =
            RunScript("nav" + std::to_string(n++), ThreePageScript(), keys, ShowWelcomeAndWait);
        EXPECT_EQ(run.exitCode, 0) << "case: " << c.keys;
        EXPECT_EQ(PageOf(DumpedRows(run, "start")), "Page one") << "case: " << c.keys;
        // Joins the pages with commas, in the same form as the expected text, so that one
        // comparison covers the whole walk.
        std::string pages;
        for (int i = 0; i < k; ++i) {
            pages += std::string(i ? "," : "") + PageOf(DumpedRows(run, "k" + std::to_string(i)));
        }
        EXPECT_EQ(pages, c.pages) << "case: " << c.keys;
        EXPECT_EQ(run.beeps, c.beeps) << "case: " << c.keys;
    }
}

// Help on help opens from page two, not page one, so that Esc must return to the page that was
// showing and not to the start of the chain. The second Esc then closes the dialog's own help. The
// one beep comes from F1 inside help on help.
TEST(HelpFrame, HelpOnHelpAndBack) {
    Outcome run = RunScript("helponhelp", ThreePageScript(),
                            "dump @DIR/before F1 RIGHT F1 dump @DIR/hoh RIGHT dump @DIR/hoh2 F1 "
                            "dump @DIR/hoh3 ESC dump @DIR/back ESC dump @DIR/closed ENTER",
                            ShowWelcomeAndWait);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(PageOf(DumpedRows(run, "hoh")), "About help");
    EXPECT_EQ(PageOf(DumpedRows(run, "hoh2")), "About help, more");
    EXPECT_EQ(PageOf(DumpedRows(run, "hoh3")), "About help, more");  // F1 there beeps
    EXPECT_EQ(PageOf(DumpedRows(run, "back")), "Page two");          // the page that was showing
    EXPECT_EQ(run.beeps, 1);
    // Esc from the dialog's chain closes help and the display is as before.
    EXPECT_EQ(DumpedRows(run, "closed"), DumpedRows(run, "before"))
        << Dump(DumpedRows(run, "closed"));
}

// The first F1 opens page one; the second finds no link in the frame, beeps and leaves the page as
// it was.
TEST(HelpFrame, FrameWithoutHelpLinkBeepsOnF1) {
    Script script = ThreePageScript();
    script.screens["helpframe"] = kFrame;
    Outcome run =
        RunScript("nohelponhelp", script, "F1 F1 dump @DIR/page ESC ENTER", ShowWelcomeAndWait);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(PageOf(DumpedRows(run, "page")), "Page one");
    EXPECT_EQ(run.beeps, 1);
}

// The dumps before and after F1 must be equal: without a link on display not even the frame may be
// drawn.
TEST(HelpFrame, NoHelpOnDisplayOnlyBeeps) {
    Script script = ThreePageScript();
    script.screens["welcome"] = "Welcome without help\n";
    Outcome run = RunScript("nohelp", script, "dump @DIR/before F1 dump @DIR/after ENTER",
                            ShowWelcomeAndWait);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.beeps, 1);
    EXPECT_EQ(DumpedRows(run, "after"), DumpedRows(run, "before"));
}

// The keys run out while help is still open, which keeps the frame and its shadow on the screen
// for the checks.
TEST(HelpFrame, ShadowBandBelowAndRightOfTheFrame) {
    Outcome run = RunScript("shadow", ThreePageScript(), "F1", ShowWelcomeAndWait);
    EXPECT_EQ(run.exitCode, machine::kExitKeysExhausted);
    // The shadow is the frame moved by one row and one column: row 20 from column 11 to 70.
    // Masking with 0x70 keeps the background bits, and zero there means black, whatever the
    // foreground is.
    for (int column = 11; column <= 70; ++column) {
        EXPECT_EQ(AttributeAt(20, column) & 0x70, 0) << "row 20 column " << column;
    }
    for (int row = 6; row <= 20; ++row) {
        EXPECT_EQ(AttributeAt(row, 70) & 0x70, 0) << "column 70 row " << row;
    }
    // Cells just outside the band keep the screen's colour: left of its start, above its top and
    // past its corner.
    EXPECT_EQ(AttributeAt(20, 10), screen_test::kWhiteOnBlue);
    EXPECT_EQ(AttributeAt(5, 70), screen_test::kWhiteOnBlue);
    EXPECT_EQ(AttributeAt(21, 71), screen_test::kWhiteOnBlue);
    // The page takes the frame's colours: black on white.
    EXPECT_EQ(AttributeAt(6, 12), 0x70);
}

// With the frame's last row at 23 and last column at 78, a shadow would fall on row 24 and column
// 79. Both must keep the screen's own colour along their full length.
TEST(HelpFrame, FrameReachingRow23AndColumn78HasNoShadow) {
    Script script = ThreePageScript();
    script.screens["helpframe"] = "{clear 1 1 78 23}{color black, white}\n";
    Outcome run = RunScript("noshadow", script, "F1", ShowWelcomeAndWait);
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(AttributeAt(24, column), screen_test::kWhiteOnBlue) << "column " << column;
    }
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(AttributeAt(row, 79), screen_test::kWhiteOnBlue) << "row " << row;
    }
}

// The frame ends in column 79, so its shadow on row 16 would run from column 41 to 80. Column 80
// does not exist; written to video memory without a limit, it would become column 0 of the next
// row.
TEST(HelpFrame, FrameAtTheRightEdgeShadowsOnlyOnScreen) {
    Script script = ThreePageScript();
    script.screens["helpframe"] = "{clear 40 5 79 15}{color black, white}\n";
    Outcome run = RunScript("edgeshadow", script, "F1", ShowWelcomeAndWait);
    for (int column = 41; column <= 79; ++column) {
        EXPECT_EQ(AttributeAt(16, column) & 0x70, 0) << "row 16 column " << column;
    }
    // Nothing wraps round to the left edge.
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(AttributeAt(row, 0), screen_test::kWhiteOnBlue) << "row " << row;
    }
}

TEST(HelpFrame, PageKeepsTheFrameColoursAsAnOrdinaryScreen) {
    uint8_t foreground = 0;
    uint8_t background = 0;
    // Esc closes help, the first Enter ends the wait on the dialog and the second ends the wait on
    // the page shown by itself.
    Outcome run = RunScript("pagecolours", ThreePageScript(), "F1 ESC ENTER ENTER",
                            [&foreground, &background] {
                                ShowWelcomeAndWait();
                                // The colours are read after help has closed, to prove that they
                                // stay with the page. Foreground 0 on background 7 gives the
                                // attribute 0x70.
                                Screen* page = Screens[25];
                                foreground = page->foreground;
                                background = page->background;
                                ShowScreen(page);
                                WaitForEnter();
                            });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(foreground, 0);
    EXPECT_EQ(background, 7);
    EXPECT_EQ(AttributeAt(1, 2), 0x70);  // shown as a full screen, still black on white
}

// The dialog covers only part of the screen and has no link, so F1 has to take the link of the
// full screen still visible beneath it. Esc must then bring back both layers.
TEST(HelpFrame, DialogOverAFullScreenFindsHelpDownTheHistory) {
    Script script = ThreePageScript();
    script.screens["header"] = "{help helppath1}Full screen below\n";
    // welcome: a dialog box with no help of its own.
    script.screens["welcome"] = "{clear 20 10 59 14}{at 22 11}Dialog box\n";
    Outcome run = RunScript("downhistory", script,
                            "dump @DIR/before F1 dump @DIR/help ESC dump @DIR/closed ENTER", [] {
                                ShowScreen(Screens[0]);
                                ShowWelcomeAndWait();
                            });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(PageOf(DumpedRows(run, "help")), "Page one");
    std::vector<std::string> closed = DumpedRows(run, "closed");
    EXPECT_EQ(closed, DumpedRows(run, "before")) << Dump(closed);
    EXPECT_EQ(closed[0], "Full screen below");
    EXPECT_EQ(closed[11], std::string(22, ' ') + "Dialog box");
}

TEST(HelpFrame, LinkToAScreenTheScriptLacksCountsAsNoLink) {
    Script script = ThreePageScript();
    // This count must stay below the position of netless, or the link would lead to a defined
    // screen and the test would prove nothing.
    script.screenCount = 41;  // up to lumpathhlp; netless is not defined
    script.screens["header"] = "{help helppath1}Full screen below\n";
    script.screens["welcome"] = "{clear 20 10 59 14}{help netless}Dialog box\n";
    // The dialog's own link leads nowhere, so F1 goes on to the header beneath and opens its page
    // one.
    Outcome below = RunScript("undefinedlink", script, "F1 dump @DIR/help ESC ENTER", [] {
        ShowScreen(Screens[0]);
        ShowWelcomeAndWait();
    });
    EXPECT_EQ(below.exitCode, 0);
    EXPECT_EQ(PageOf(DumpedRows(below, "help")), "Page one");
    // A page whose next page is missing is the last page.
    script.screens["helppath1"] = "{at 2 1}Page one\n{help netless}\n";
    script.screens["welcome"] = "{help helppath1}Welcome\n";
    // Page one is now first and last at once, so Right and End beep once each.
    Outcome last = RunScript("undefinednext", script, "F1 RIGHT END ESC ENTER", ShowWelcomeAndWait);
    EXPECT_EQ(last.exitCode, 0);
    EXPECT_EQ(last.beeps, 2);
}

// Page three links back to page one. End must stop on page three instead of going round, Right
// must not wrap to the start, and Home must still find page one.
TEST(HelpFrame, ChainThatLoopsStopsAtTheFirstPageSeenTwice) {
    Script script = ThreePageScript();
    script.screens["lumpathhlp"] = "{at 2 1}Page three\n{help helppath1}\n";
    Outcome run = RunScript("loop", script,
                            "F1 END dump @DIR/end RIGHT dump @DIR/right END HOME dump @DIR/home "
                            "ESC ENTER",
                            ShowWelcomeAndWait);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(PageOf(DumpedRows(run, "end")), "Page three");
    EXPECT_EQ(PageOf(DumpedRows(run, "right")), "Page three");
    EXPECT_EQ(PageOf(DumpedRows(run, "home")), "Page one");
    EXPECT_EQ(run.beeps, 2);  // Right and End on the last page
}

// The chain counts as a single page, so Right, End and Left have nowhere to go and beep once each.
TEST(HelpFrame, PageThatLinksToItself) {
    Script script = ThreePageScript();
    script.screens["helppath1"] = "{at 2 1}Page one\n{help helppath1}\n";
    Outcome run = RunScript("selfloop", script, "F1 RIGHT END LEFT ESC ENTER", ShowWelcomeAndWait);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.beeps, 3);
}

// The header has a link, so F1 gets as far as needing the frame, which this short script does not
// define. The run must end with 255 even though the badmacro screen is absent as well.
TEST(HelpFrame, MissingFrameEndsWithTheBadmacroExitCode) {
    Script script;
    script.screenCount = 8;  // up to pathtoolong: no helpframe, no badmacro
    script.screens["header"] = "{help footer}Header\n";
    script.screens["footer"] = "Page\n";
    Outcome run = RunScript("noframe", script, "F1 ENTER", [] {
        ShowScreen(Screens[0]);
        WaitForEnter();
    });
    EXPECT_EQ(run.exitCode, 255);
}

TEST(HelpFrame, CtrlXInHelpLeavesSetup) {
    Script script = ThreePageScript();
    // The closing sequence shows this screen, which the three-page script does not define. The
    // final Enter is pressed on it and gives exit code 2.
    script.screens["incsetup"] = "Setup did not finish.\n";
    Outcome run = RunScript("helpexit", script, "F1 CTRL+X ENTER", ShowWelcomeAndWait);
    EXPECT_EQ(run.exitCode, 2);
}

}  // namespace
