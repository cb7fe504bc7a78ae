// The demo script examples/demo/SETUP.INF, read as the installer reads it:
// every list, variable, menu and screen the program asks for is defined, the
// dialogs carry the input boxes and menus the program runs in them, every
// dialog has a help chain of one to three pages, and the screens, drawn with
// sample values, stay inside their frames on the 80 by 25 display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/script_run.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "driver/video_mode.h"
#include "frontends/headless_frontend.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"

namespace {

// Cells on the whole display. CaptureScreen fills both arrays of a Drawing to this length, and
// tests compare sizes with it before they index a drawing.
constexpr int kCells = kConsoleRows * kConsoleColumns;

// ---- what the run inside the machine records ----

struct ScreenFacts {
    // Stays false when the script leaves this place in the Screens table null. The other fields
    // then keep their defaults, so tests check this flag before they trust a zero.
    bool defined = false;
    int clearLeft = 0, clearTop = 0, clearRight = 0, clearBottom = 0;
    int inputColumn = 0, inputRow = 0, inputWidth = 0, inputHeight = 0;
    // Index of the next help page in FixedScreenNames order. -1 ends the chain, which is how
    // HelpChain knows where to stop.
    int help = -1;
    std::string menu;       // the attached menu's fixed name, "" for none
    std::string firstLine;  // the first text line when the first item is text
};

// The two vectors run in parallel: values[n] belongs to the item whose text is texts[n], and
// defaultIndex is a position in both.
struct MenuFacts {
    bool defined = false;
    int defaultIndex = 0;
    std::vector<std::string> texts;
    std::vector<int> values;
};

// One list row copied into ordinary strings, so that it outlives the flattened array it was read
// from. A row without text gets "", which the tests treat as missing.
struct RowFacts {
    int disk = 0;
    std::string name;
    std::string text;
    int number = 0;
};

// One captured display in two forms. The cell arrays serve checks on box characters and colours,
// the text rows serve searches for words.
struct Drawing {
    std::vector<uint8_t> characters;  // kCells, row by row
    std::vector<uint8_t> attributes;
    std::vector<std::string> rows;  // the --screen text form

    // Row comes first, then column, while the frame helpers below take left before top. On 80
    // columns At(2, 4) reads element 2 * 80 + 4 = 164. There is no range check, so the drawing
    // must have been captured.
    uint8_t At(int row, int column) const { return characters[row * kConsoleColumns + column]; }
    uint8_t AttributeAt(int row, int column) const {
        return attributes[row * kConsoleColumns + column];
    }
};

// Everything the tests need from one run of the installer. RecordScript and DrawEveryScreen fill
// it inside the machine, and the DemoScript tests then only read it, so they need no access to the
// program's own tables.
struct Snapshot {
    int lists = 0, variables = 0, menus = 0, screens = 0;
    // In the order lists, menus, screens, variables. DefinesEveryFixedName rebuilds the names in
    // the same order to label a failure, so the two orders must change together.
    std::vector<bool> symbolsFound;             // every fixed name found with its kind and record
    // A variable without a value has no entry here, which lets a test tell "no value" from "empty
    // value".
    std::map<std::string, std::string> values;  // [macro] variables that have a value
    ScreenFacts screen[kFixedScreenCount];
    MenuFacts menu[kFixedMenuCount];
    std::vector<RowFacts> rows[kFixedListCount];  // flattened
    std::map<std::string, Drawing> drawings;      // by the name of the top screen
    // Keyed by the name of the page, not of the frame. Comparing such an entry with the "help:"
    // drawing of the same page shows which cells the page itself changed.
    std::map<std::string, Drawing> framesAlone;   // helpframe before a page is drawn on it
};

// A function-local static gives the recording functions and the tests the same object without
// passing it through the run, whose body takes no arguments.
Snapshot& Recorded() {
    static Snapshot snapshot;
    return snapshot;
}

// Returns -1 for an unknown name. Callers here use the result directly as an array index, so pass
// only names that are in FixedScreenNames.
int ScreenIndex(const char* name) {
    for (int i = 0; i < kFixedScreenCount; ++i) {
        if (CompareNames(name, FixedScreenNames[i]) == 0)
            return i;
    }
    return -1;
}

// The same lookup for menus, with the same rule: a name outside FixedMenuNames gives -1, which is
// no valid index.
int MenuIndex(const char* name) {
    for (int i = 0; i < kFixedMenuCount; ++i) {
        if (CompareNames(name, FixedMenuNames[i]) == 0)
            return i;
    }
    return -1;
}

// Reads the display as it stands at the moment of the call, so it has to follow directly after the
// drawing it is meant to record.
Drawing CaptureScreen() {
    Drawing drawing;
    const machine::Cell* cells = machine::ScreenCells();
    for (int i = 0; i < kCells; ++i) {
        drawing.characters.push_back(cells[i].character);
        drawing.attributes.push_back(cells[i].attribute);
    }
    std::istringstream lines(machine::ScreenText());
    std::string line;
    while (std::getline(lines, line)) drawing.rows.push_back(line);
    // Guarantees one entry for each display row, so a test can read rows[24] even when the text
    // form yields fewer lines.
    drawing.rows.resize(kConsoleRows);
    return drawing;
}

// Values of the kind the program sets before it shows these screens.
void SetSampleValues() {
    // These values make the variable parts of the messages visible in the drawings. Some tests
    // look for them afterwards: LESSON1.DAT, for example, must appear in the drawing of
    // "nonvital".
    SetVariable("SPATH", "D:\\LEARN\\DISK2\\");
    SetVariable("SFILE", "LESSON1.DAT");
    SetVariable("DPATH", "C:\\LEARN\\");
    SetVariable("DFILE", "LESSON1.DAT");
    SetVariable("DRIVE", "A:");
    SetVariable("DISKNAME", "Learning Lumen Disk 2");
    SetVariable("NUM", "12");
    SetVariable("SECTION", "HELPFRAME");
    SetVariable("MissingFile", "DESKMGR.INI");
}

// The page each dialog is drawn over: the program shows the copy progress
// page before the disk prompts and the copy errors.
const char* ShownOver(int index) {
    static const std::set<std::string> overCopying = {
        "timestamperr", "insnewdisk", "insdiskpath",  "insdiskpath2", "insdisknopath",
        "badsdisk",     "wrongdisk",  "badddisk",     "readerr",      "writeerr",
        "createerr",    "renameerr",  "createdirerr", "readonlyerr"};
    if (overCopying.count(FixedScreenNames[index]) != 0)
        return "mcopying";
    // The note appears on top of an error message that itself lies over the copy page. That makes
    // two layers beneath it, the deepest case DrawEveryScreen has to handle.
    if (CompareNames(FixedScreenNames[index], "nonvital") == 0)
        return "readerr";
    return nullptr;
}

// Copies the tables the script reader built into the snapshot. It must run before DrawEveryScreen,
// which sets sample values, so that the recorded variables are the ones left by start-up.
void RecordScript() {
    Snapshot& s = Recorded();
    s.lists = ListCount;
    s.variables = VariableCount;
    s.menus = MenuCount;
    s.screens = ScreenCount;

    // Ties a table of fixed names to the symbol kind and the record expected for each position.
    // The record functions capture nothing and so convert to plain function pointers. They return
    // null past the end of a short table instead of reading beyond it.
    struct Table {
        const char* const* names;
        int count;
        int kind;
        void* (*record)(int);
    };
    const Table tables[] = {
        {FixedListNames, kFixedListCount, kSymbolList,
         [](int i) -> void* { return i < ListCount ? Lists[i] : nullptr; }},
        {FixedMenuNames, kFixedMenuCount, kSymbolMenu,
         [](int i) -> void* { return i < MenuCount ? Menus[i] : nullptr; }},
        {FixedScreenNames, kFixedScreenCount, kSymbolScreen,
         [](int i) -> void* { return i < ScreenCount ? Screens[i] : nullptr; }},
        {FixedVariableNames, kFixedVariableCount, kSymbolVariable,
         [](int i) -> void* {
             // Script variables follow the built-in ones in the Variables table, so fixed name i
             // sits at kBuiltinVariableCount + i.
             int at = kBuiltinVariableCount + i;
             return at < VariableCount ? Variables[at] : nullptr;
         }},
    };
    for (const Table& table : tables) {
        for (int i = 0; i < table.count; ++i) {
            int kind = -1;
            void* value = FindSymbol(table.names[i], &kind);
            // A name counts as found only if the lookup gives a record, of the right kind, and the
            // very record at the expected position. The null test comes first because a short
            // table also gives null, and two nulls would otherwise compare as equal.
            s.symbolsFound.push_back(value != nullptr && kind == table.kind &&
                                     value == table.record(i));
        }
    }

    for (int i = 0; i < kFixedVariableCount; ++i) {
        const char* value = VariableValueAt(kBuiltinVariableCount + i);
        if (value != nullptr)
            s.values[FixedVariableNames[i]] = value;
    }

    // Both limits are needed: the first keeps to the records that exist, the second to the size of
    // the snapshot array. The loops over lists and screens do the same.
    for (int i = 0; i < MenuCount && i < kFixedMenuCount; ++i) {
        const Menu* menu = Menus[i];
        if (menu == nullptr)
            continue;
        MenuFacts& facts = s.menu[i];
        facts.defined = true;
        facts.defaultIndex = menu->defaultIndex;
        for (int item = 0; item < menu->itemCount; ++item) {
            facts.texts.push_back(menu->menuItems[item].text);
            facts.values.push_back(menu->menuItems[item].value);
        }
    }

    for (int i = 0; i < ListCount && i < kFixedListCount; ++i) {
        InfListRow** rows = FlattenList(Lists[i]);
        // The flattened list is an array of row pointers closed by a null pointer, so no separate
        // count is needed.
        for (int r = 0; rows[r] != nullptr; ++r) {
            RowFacts row;
            row.disk = rows[r]->disk;
            row.name = rows[r]->name;
            row.text = rows[r]->text != nullptr ? rows[r]->text : "";
            row.number = rows[r]->number;
            s.rows[i].push_back(row);
        }
        // Releases the array that FlattenList returned. The rows were copied above, so nothing in
        // the snapshot points into it.
        dos::NearFree(rows);
    }

    for (int i = 0; i < ScreenCount && i < kFixedScreenCount; ++i) {
        const Screen* screen = Screens[i];
        if (screen == nullptr)
            continue;
        ScreenFacts& facts = s.screen[i];
        facts.defined = true;
        facts.clearLeft = screen->clearLeft;
        facts.clearTop = screen->clearTop;
        facts.clearRight = screen->clearRight;
        facts.clearBottom = screen->clearBottom;
        facts.inputColumn = screen->inputColumn;
        facts.inputRow = screen->inputRow;
        facts.inputWidth = screen->inputWidth;
        facts.inputHeight = screen->inputHeight;
        facts.help = screen->helpScreen;
        for (int m = 0; m < MenuCount; ++m) {
            // A screen holds a pointer to its menu, not a name. Comparing that pointer with each
            // entry of Menus recovers the position and with it the fixed name. The null test keeps
            // a screen without a menu from matching an empty entry.
            if (screen->menu != nullptr && screen->menu == Menus[m])
                facts.menu = FixedMenuNames[m];
        }
        const char* first = ScreenFirstTextLine(screen);
        if (first != nullptr)
            facts.firstLine = first;
    }
}

// Draws each defined screen twice: once as the program would show it, over the pages that belong
// beneath it, and once as a help page inside "helpframe". Both go into the drawings map, the
// second under the prefix "help:". When there is no frame the second half is skipped.
void DrawEveryScreen() {
    Snapshot& s = Recorded();
    Screen* frame = ScreenCount > 8 ? Screens[ScreenIndex("helpframe")] : nullptr;
    for (int i = 0; i < ScreenCount; ++i) {
        Screen* screen = Screens[i];
        if (screen == nullptr)
            continue;
        // Set again for each screen, so that a drawing does not depend on what was shown before
        // it.
        SetSampleValues();
        InitScreen();
        const char* beneath = ShownOver(i);
        if (beneath != nullptr) {
            // Layers are drawn from the bottom up. For "nonvital" beneath is "readerr" and under
            // is "mcopying", so the order is mcopying, readerr, nonvital. For "readerr" under is
            // null and only mcopying goes first. A third layer would need another step here.
            const char* under = ShownOver(ScreenIndex(beneath));
            if (under != nullptr)
                ShowScreen(Screens[ScreenIndex(under)]);
            ShowScreen(Screens[ScreenIndex(beneath)]);
        }
        ShowScreen(screen);
        s.drawings[FixedScreenNames[i]] = CaptureScreen();
        // As a help page: inside the frame, from its top left corner.
        if (frame != nullptr && screen != frame) {
            // The frame is drawn afresh for each page, because the previous page would otherwise
            // still be in it. It is captured before the page goes in, giving
            // HelpPagesStayInsideTheFrame its point of comparison.
            InitScreen();
            ShowScreen(frame);
            s.framesAlone[FixedScreenNames[i]] = CaptureScreen();
            // The page is placed at the frame's top left corner rather than at a position of its
            // own, so its coordinates count from there.
            DrawScreen(screen, frame->clearLeft, frame->clearTop, true, false);
            s.drawings[std::string("help:") + FixedScreenNames[i]] = CaptureScreen();
        }
    }
}

// ---- running the installer's start-up on a copy of the demo ----

using script_run::Dump;
using script_run::Outcome;

// Copies the demo to a scratch drive C: and runs the full start-up, then
// body, under the key script ("@DIR" stands for the copy).
Outcome RunOnDemo(const std::string& name, const std::string& keys, std::function<void()> body) {
    // ctest runs each test in a process of its own, side by side: one folder each.
    std::filesystem::path dir = std::filesystem::path(CVSETUP_BINARY_DIR) / "demo-scratch" /
                                (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(std::filesystem::path(CVSETUP_SOURCE_DIR) / "examples" / "demo", dir,
                          std::filesystem::copy_options::recursive);
    script_run::Options options;
    return script_run::Run(dir.string(), keys, std::move(body), options);
}

// ---- the tests ----

class DemoScript : public ::testing::Test {
  protected:
    // One installer run serves all tests of the suite within a process. The snapshot is emptied
    // first, so if start-up ends before the body runs, the tests find undefined entries and fail
    // rather than pass on old data.
    static void SetUpTestSuite() {
        Recorded() = Snapshot();
        exitCode_ = RunOnDemo("read", "", [] {
                        RecordScript();
                        DrawEveryScreen();
                    }).exitCode;
    }
    static const Snapshot& S() { return Recorded(); }
    // The name must be one of FixedScreenNames, since a result of -1 from ScreenIndex would index
    // before the array. MenuOf carries the same condition for menus.
    static const ScreenFacts& Facts(const char* name) { return S().screen[ScreenIndex(name)]; }
    static const MenuFacts& MenuOf(const char* name) { return S().menu[MenuIndex(name)]; }
    // An unknown name gives an empty Drawing, not an error. Tests that index cells therefore first
    // assert that the size equals kCells.
    static const Drawing& Drawn(const std::string& name) {
        static const Drawing none;
        auto found = S().drawings.find(name);
        return found == S().drawings.end() ? none : found->second;
    }
    static int exitCode_;
};
int DemoScript::exitCode_ = -1;

TEST_F(DemoScript, ReadsWithoutAScriptError) {
    EXPECT_EQ(exitCode_, 0) << "the script reader ended the program (exit code 10 is a "
                               "script error, 255 a missing name)";
}

// The counts are compared for equality, so an extra definition fails as well as a missing one. The
// loop then checks that each name leads to the record in its own position, since the program
// reaches records by index.
TEST_F(DemoScript, DefinesEveryFixedName) {
    EXPECT_EQ(S().lists, kFixedListCount);
    EXPECT_EQ(S().variables, kBuiltinVariableCount + kFixedVariableCount);
    EXPECT_EQ(S().menus, kFixedMenuCount);
    EXPECT_EQ(S().screens, kFixedScreenCount);
    std::vector<const char*> names;
    for (const char* n : FixedListNames) names.push_back(n);
    for (const char* n : FixedMenuNames) names.push_back(n);
    for (const char* n : FixedScreenNames) names.push_back(n);
    for (const char* n : FixedVariableNames) names.push_back(n);
    ASSERT_EQ(S().symbolsFound.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(S().symbolsFound[i]) << names[i] << " is not defined in its place";
    }
}

// Accepts one upper-case 8.3 component: a base of one to eight characters and an extension of up
// to three. The split is at the first dot, so "LUM.COM" gives "LUM" and "COM", and a name without
// a dot has an empty extension. A backslash is not in the allowed set, so a path of several parts
// fails.
bool IsDosName(const std::string& name, bool wildcards) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    // The split took the first dot, so a dot still present in the extension means the name has
    // two.
    if (ext.find('.') != std::string::npos)
        return false;
    for (char ch : base + ext) {
        bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                  std::strchr("_-$~!#&@", ch) != nullptr || (wildcards && (ch == '*' || ch == '?'));
        if (!ok)
            return false;
    }
    return true;
}

// A DOS path as the path field accepts it: drive, colon, backslash, 8.3
// components, ending in a backslash.
bool IsDirectoryPath(const std::string& path) {
    if (path.size() < 3 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':' || path[2] != '\\') {
        return false;
    }
    if (path.back() != '\\')
        return false;
    // Takes off one component per turn. "C:\LEARN\" leaves "LEARN\", which passes as "LEARN" and
    // then leaves nothing. A bare "C:\" has nothing to check and is accepted, while a doubled
    // backslash yields an empty component and is refused. The closing backslash required above
    // ensures that each search finds one.
    std::string rest = path.substr(3);
    while (!rest.empty()) {
        size_t slash = rest.find('\\');
        if (!IsDosName(rest.substr(0, slash), false))
            return false;
        rest = rest.substr(slash + 1);
    }
    return true;
}

TEST_F(DemoScript, VariablesNameTheProductAndLumenFiles) {
    const std::map<std::string, std::string>& v = S().values;
    ASSERT_EQ(v.count("DEFAULTDEST"), 1u);
    EXPECT_EQ(v.at("DEFAULTDEST"), "C:\\LEARN\\");
    EXPECT_TRUE(IsDirectoryPath(v.at("DEFAULTDEST")));
    EXPECT_LE(v.at("DEFAULTDEST").size(), 47u) << "longer than the path field takes";
    EXPECT_FALSE(v.count("LISTMORE") == 0 || v.at("LISTMORE").empty());
    EXPECT_FALSE(v.count("EXITANDHELP") == 0 || v.at("EXITANDHELP").empty());
    // The hand-over files and the closing screen name these three directly.
    const std::map<std::string, std::string> fixed = {
        {"LUM_COM", "LUM.COM"}, {"LUM_INI", "LUM.INI"}, {"DESKMGR_INI", "DESKMGR.INI"}};
    for (const auto& [name, value] : fixed) {
        ASSERT_EQ(v.count(name), 1u) << name;
        EXPECT_EQ(v.at(name), value) << name;
    }
    // Entries 0 to 3 are not held to the 8.3 form here. From entry 4 on each variable must have a
    // value that is a plain file name without wildcards, so the order of FixedVariableNames
    // matters to this loop.
    for (int i = 4; i < kFixedVariableCount; ++i) {
        const char* name = FixedVariableNames[i];
        ASSERT_EQ(v.count(name), 1u) << name;
        EXPECT_TRUE(IsDosName(v.at(name), false)) << name << " = " << v.at(name);
    }
}

TEST_F(DemoScript, ListsNameEveryDiskAndFile) {
    // The rows are taken by position, in the order of FixedListNames. Reordering that table would
    // silently give these references the wrong lists.
    const std::vector<RowFacts>& sdisks = S().rows[0];
    const std::vector<RowFacts>& files = S().rows[1];
    const std::vector<RowFacts>& netsetup = S().rows[2];
    const std::vector<RowFacts>& ddisks = S().rows[3];
    const std::vector<RowFacts>& remove = S().rows[4];
    // The first row with the disk number decides: it counts as named only if its text is not
    // empty, and a later row for the same disk is not looked at. A number without a row is
    // unnamed.
    auto named = [](const std::vector<RowFacts>& rows, int disk) {
        for (const RowFacts& row : rows) {
            if (row.disk == disk)
                return !row.text.empty();
        }
        return false;
    };
    // Disk 0 is the system disk asked for when a destination floppy is
    // formatted without FORMAT on the PATH; ddisks 1 is the destination disk.
    EXPECT_TRUE(named(sdisks, 0));
    EXPECT_TRUE(named(ddisks, 1));
    ASSERT_FALSE(files.empty());
    std::set<int> disks;
    std::set<std::string> names;
    for (const RowFacts& row : files) {
        SCOPED_TRACE(row.name);
        disks.insert(row.disk);
        EXPECT_GE(row.disk, 1);
        EXPECT_TRUE(named(sdisks, row.disk)) << "disk " << row.disk << " has no name";
        // 0x5F allows bits 0 to 4 and bit 6. A row with 0x20, 0x80 or a higher bit set leaves
        // something after the mask and fails.
        EXPECT_EQ(row.number & ~0x5F, 0) << "unknown or skip flags";
        std::string path = row.name;
        // Splits at the last backslash. The part before it must be a single 8.3 name, which limits
        // rows to one level of sub-directory. A row such as "SUB\" leaves an empty file part and
        // is treated as a whole directory.
        size_t slash = path.rfind('\\');
        if (slash != std::string::npos) {
            EXPECT_TRUE(IsDosName(path.substr(0, slash), false)) << "sub-directory";
            path = path.substr(slash + 1);
        }
        bool wild = path.find_first_of("*?") != std::string::npos;
        // A row ending in a backslash names a whole directory of the disk.
        bool directoryRow = path.empty() && slash != std::string::npos;
        EXPECT_TRUE(directoryRow || IsDosName(path, true));
        EXPECT_FALSE(directoryRow && row.number != 0) << "a whole directory is copied as it is";
        // Either of the two low bits means the file gets a new name, which the row's text then has
        // to supply.
        if ((row.number & 3) != 0) {
            ASSERT_FALSE(row.text.empty()) << "a renamed file needs its new name";
            // A row that matches several files can only change their extension, so its text must
            // be "*." and up to three more characters, five in all, as in "*.EXE".
            if (wild) {
                EXPECT_EQ(row.text.substr(0, 2), "*.");
                EXPECT_LE(row.text.size(), 5u);
            } else {
                EXPECT_TRUE(IsDosName(row.text, false));
            }
        }
        names.insert(row.name);
    }
    // LEARN.BAT and SU2.BAT start these two from the destination.
    EXPECT_EQ(names.count("LLUM.EXE"), 1u);
    EXPECT_EQ(names.count("LSET.EXE"), 1u);
    for (const RowFacts& row : netsetup) {
        EXPECT_EQ(disks.count(row.disk), 1u) << "netsetup row for unused disk " << row.disk;
        EXPECT_FALSE(row.text.empty());
    }
    // The strict comparison means that the remove list needs at least one row beyond the number of
    // file rows.
    EXPECT_GT(remove.size(), files.size()) << "remove includes the copied files";
}

TEST_F(DemoScript, MenusOfferWhatTheirCallersReadByPosition) {
    for (int i = 0; i < kFixedMenuCount; ++i) {
        const MenuFacts& menu = S().menu[i];
        SCOPED_TRACE(FixedMenuNames[i]);
        ASSERT_TRUE(menu.defined);
        EXPECT_GE(menu.texts.size(), 2u);
        EXPECT_LE(menu.texts.size(), static_cast<size_t>(kMaxMenuItems));
        // A set drops repeated letters, so it is as large as the menu only when all first letters
        // differ. With two items starting alike, one could not be told from the other by its
        // letter.
        std::set<char> firsts;
        for (const std::string& text : menu.texts) firsts.insert(text[0]);
        EXPECT_EQ(firsts.size(), menu.texts.size()) << "first letters select the items";
    }
    // Retry, give up (or ignore, or replace), leave setup: three positions.
    for (const char* name : {"retryorignore", "readonlyerrm", "timestampm"}) {
        EXPECT_EQ(MenuOf(name).texts.size(), 3u) << name;
        EXPECT_EQ(MenuOf(name).defaultIndex, 0) << name;
    }
    EXPECT_EQ(MenuOf("retry").values[0], 0);
    EXPECT_EQ(MenuOf("contorexit").values[0], 0);
    // The drive-not-ready menu formats on value 0; it suggests trying again.
    const MenuFacts& format = MenuOf("formatorretry");
    int formats = 0;
    // Exactly one item may carry the value that starts formatting, and the default must be a
    // different one, so that pressing Enter alone does not format a disk.
    for (int value : format.values) formats += value == 0 ? 1 : 0;
    EXPECT_EQ(formats, 1);
    EXPECT_NE(format.values[format.defaultIndex], 0);
}

// What a dialog waits for, which decides the checks it gets: no input box for the first two, a
// wide single-line field for kPath, room for menus for the last two. kScreenMenu reads a menu
// attached to the screen, while kChoices has its menus offered in the box without naming one as
// the screen's own.
enum class Asks { kNothing, kEnter, kPath, kScreenMenu, kChoices };

struct Dialog {
    const char* screen;
    Asks asks;
    std::vector<const char*> menus;  // the menus offered in its input box
    const char* ownMenu;             // the menu read from the screen itself
};

// The table behind the tests on input boxes, help chains, key lines, shadows and path fields. A
// dialog added here is covered by all of them, and the menus listed must include each one that can
// appear in its box, since only those are measured.
const std::vector<Dialog>& Dialogs() {
    static const std::vector<Dialog> dialogs = {
        {"virus", Asks::kEnter, {}, nullptr},
        {"welcome", Asks::kEnter, {}, nullptr},
        {"inlumen", Asks::kEnter, {}, nullptr},
        {"findlum", Asks::kNothing, {}, nullptr},
        {"lumconfirm", Asks::kPath, {}, nullptr},
        {"lumhell", Asks::kPath, {}, nullptr},
        {"lumbogus", Asks::kPath, {}, nullptr},
        {"netwhere", Asks::kPath, {}, nullptr},
        {"netless", Asks::kPath, {}, nullptr},
        {"directory", Asks::kPath, {}, nullptr},
        {"incsetup", Asks::kEnter, {}, nullptr},
        {"outtaspace", Asks::kEnter, {}, nullptr},
        {"lumen", Asks::kEnter, {}, nullptr},
        {"mcopying", Asks::kNothing, {}, nullptr},
        {"insnewdisk", Asks::kEnter, {}, nullptr},
        {"insdiskpath", Asks::kPath, {}, nullptr},
        {"insdiskpath2", Asks::kPath, {}, nullptr},
        {"insdisknopath", Asks::kScreenMenu, {"contorexit", "retryorignore"}, "contorexit"},
        {"badsdisk", Asks::kScreenMenu, {"retry"}, "retry"},
        {"wrongdisk", Asks::kScreenMenu, {"retry", "retryorignore"}, "retry"},
        {"badddisk", Asks::kScreenMenu, {"formatorretry"}, "formatorretry"},
        {"readerr", Asks::kChoices, {"retry", "retryorignore"}, nullptr},
        {"writeerr", Asks::kChoices, {"retry", "retryorignore"}, nullptr},
        {"createerr", Asks::kChoices, {"retry", "retryorignore"}, nullptr},
        {"renameerr", Asks::kChoices, {"retry", "retryorignore"}, nullptr},
        {"createdirerr", Asks::kChoices, {"retry"}, nullptr},
        {"readonlyerr", Asks::kChoices, {"readonlyerrm"}, nullptr},
        {"timestamperr", Asks::kChoices, {"timestampm"}, nullptr},
    };
    return dialogs;
}

TEST_F(DemoScript, DialogsHaveTheInputBoxesTheProgramUses) {
    for (const Dialog& dialog : Dialogs()) {
        SCOPED_TRACE(dialog.screen);
        const ScreenFacts& f = Facts(dialog.screen);
        ASSERT_TRUE(f.defined);
        if (dialog.asks == Asks::kNothing || dialog.asks == Asks::kEnter) {
            EXPECT_EQ(f.inputWidth, 0) << "an input box nobody uses";
            EXPECT_EQ(f.menu, "");
            continue;
        }
        ASSERT_GT(f.inputWidth, 0);
        ASSERT_GT(f.inputHeight, 0);
        EXPECT_GE(f.inputColumn, f.clearLeft);
        EXPECT_GE(f.inputRow, f.clearTop);
        if (dialog.asks == Asks::kPath) {
            // The whole of a 47-character path and the cursor fit, and the
            // scroll marks one column beyond each end stay on the screen.
            EXPECT_GE(f.inputWidth, 48);
            EXPECT_GE(f.inputColumn, 2);
            EXPECT_LE(f.inputColumn + f.inputWidth + 1, f.clearRight);
            EXPECT_LE(f.inputRow, f.clearBottom);
            continue;
        }
        if (dialog.ownMenu != nullptr) {
            EXPECT_EQ(f.menu, dialog.ownMenu);
        }
        EXPECT_GE(f.inputWidth, 6);
        EXPECT_LE(f.inputColumn + f.inputWidth - 1, f.clearRight);
        for (const char* name : dialog.menus) {
            const MenuFacts& menu = MenuOf(name);
            // A menu needs two rows more than it has items, so three items require an input box at
            // least five rows high.
            int rows = static_cast<int>(menu.texts.size()) + 2;
            EXPECT_LE(rows, f.inputHeight) << name << ": every item on display";
            EXPECT_LE(f.inputRow + rows - 1, f.clearBottom) << name;
            for (const std::string& text : menu.texts) {
                // Five columns of the box width are not available to item text: a box 20 wide
                // takes items of up to 15 characters.
                EXPECT_LE(static_cast<int>(text.size()), f.inputWidth - 5)
                    << name << ": '" << text << "' would be cut";
            }
        }
    }
}

// The note is drawn while the error message stays on display, so it must neither cover the menu's
// box nor touch the message's frame. Two rectangles are apart as soon as one lies wholly above,
// below, left or right of the other, hence the four alternatives.
TEST_F(DemoScript, NonVitalNoteLeavesTheErrorMenuFree) {
    const ScreenFacts& note = Facts("nonvital");
    for (const char* name : {"readerr", "writeerr", "createerr", "renameerr"}) {
        const ScreenFacts& f = Facts(name);
        SCOPED_TRACE(name);
        EXPECT_TRUE(
            note.clearBottom < f.inputRow || note.clearTop > f.inputRow + f.inputHeight - 1 ||
            note.clearRight < f.inputColumn || note.clearLeft > f.inputColumn + f.inputWidth - 1);
        // Inside the error message's box, clear of its frame.
        EXPECT_GT(note.clearLeft, f.clearLeft);
        EXPECT_LT(note.clearRight, f.clearRight);
        EXPECT_GT(note.clearTop, f.clearTop);
        EXPECT_LT(note.clearBottom, f.clearBottom);
    }
}

// The chain of help pages from first, or empty when a link leads nowhere or
// the chain comes back to a page.
std::vector<int> HelpChain(const Snapshot& s, int first) {
    // Follows the help links until -1. An empty result also comes from a first page of -1, so "no
    // help" and "broken chain" look alike to the caller. Looking each page up among those already
    // seen is what stops a circular chain from looping forever.
    std::vector<int> chain;
    for (int page = first; page != -1; page = s.screen[page].help) {
        if (page < 0 || page >= kFixedScreenCount || !s.screen[page].defined)
            return {};
        for (int seen : chain) {
            if (seen == page)
                return {};
        }
        chain.push_back(page);
    }
    return chain;
}

TEST_F(DemoScript, EveryDialogHasAShortHelpChain) {
    // The help frame is included because help can be opened from within help. Dialogs that ask
    // nothing are left out, as they need no help of their own.
    std::vector<const char*> withHelp = {"helpframe"};
    for (const Dialog& dialog : Dialogs()) {
        if (dialog.asks != Asks::kNothing)
            withHelp.push_back(dialog.screen);
    }
    for (const char* name : withHelp) {
        SCOPED_TRACE(name);
        std::vector<int> chain = HelpChain(S(), Facts(name).help);
        ASSERT_GE(chain.size(), 1u) << "no help, or a broken chain";
        EXPECT_LE(chain.size(), 3u);
        for (int page : chain) {
            // Pages are drawn relative to the frame and clear nothing of their own.
            EXPECT_EQ(S().screen[page].inputWidth, 0) << FixedScreenNames[page];
        }
    }
    // The includes would hand their help on to every screen that includes them.
    for (const char* part : {"header", "footer", "footer1", "footer2"}) {
        EXPECT_EQ(Facts(part).help, -1) << part;
    }
}

TEST_F(DemoScript, FatalScreenNamesTheMissingEntry) {
    const ScreenFacts& f = Facts("badmacro");
    // SECTION is Variables entry 2, stored as %002.
    EXPECT_NE(f.firstLine.find("%002"), std::string::npos) << f.firstLine;
    // The stored line holds the four characters %002 where the display shows the name, here one of
    // 13 characters. The line thus grows by 9, and a stored length of 71 is the most that fits: 71
    // - 4 + 13 = 80.
    EXPECT_LE(f.firstLine.size() - 4 + std::strlen("RETRYORIGNORE"), 80u);
}

// Pages that share one layout: the same heading, frame position and key line row. A screen belongs
// here only if its frame runs from column 4, row 2 to column 75, row 22.
const std::vector<const char*>& FullPages() {
    static const std::vector<const char*> pages = {
        "virus",    "welcome", "inlumen",   "findlum",  "lumconfirm", "lumhell", "lumbogus",
        "netwhere", "netless", "directory", "incsetup", "outtaspace", "lumen",   "mcopying"};
    return pages;
}

// A double frame from (top, left) to (bottom, right), all of its cells
// intact; on teeRow a single line meets its sides.
void ExpectDoubleFrame(const Drawing& d, int left, int top, int right, int bottom,
                       int teeRow = -1) {
    // The codes are the box characters of code page 437: C9, BB, C8 and BC are the double corners,
    // BA and CD the double sides and edges, C7 and B6 the sides where a single line joins. The top
    // edge between the corners is not checked, because the title interrupts it. The default teeRow
    // of -1 matches no row.
    EXPECT_EQ(d.At(top, left), 0xC9);
    EXPECT_EQ(d.At(top, right), 0xBB);
    EXPECT_EQ(d.At(bottom, left), 0xC8);
    EXPECT_EQ(d.At(bottom, right), 0xBC);
    for (int row = top + 1; row < bottom; ++row) {
        EXPECT_EQ(d.At(row, left), row == teeRow ? 0xC7 : 0xBA) << "row " << row;
        EXPECT_EQ(d.At(row, right), row == teeRow ? 0xB6 : 0xBA) << "row " << row;
    }
    for (int column = left + 1; column < right; ++column) {
        EXPECT_EQ(d.At(bottom, column), 0xCD) << "column " << column;
    }
}

// The title written over a frame's top edge sits in its middle.
void ExpectCentredTitle(const Drawing& d, int row, int left, int right) {
    // Walks inwards from both corners over the double line to find the title's ends; blanks around
    // the title count as part of it. In a frame from 4 to 75, a title on columns 33 to 45 has 28
    // cells before and 29 after. A difference of one is allowed, as an odd remainder cannot be
    // halved.
    int start = left + 1, end = right - 1;
    while (start < right && d.At(row, start) == 0xCD) ++start;
    while (end > left && d.At(row, end) == 0xCD) --end;
    ASSERT_LT(start, end) << "no title on row " << row;
    int before = start - left - 1, after = right - 1 - end;
    EXPECT_LE(before - after, 1) << "title off centre on row " << row;
    EXPECT_GE(before - after, -1) << "title off centre on row " << row;
}

TEST_F(DemoScript, FullPagesStayInsideTheirFrame) {
    for (const char* name : FullPages()) {
        SCOPED_TRACE(name);
        const Drawing& d = Drawn(name);
        ASSERT_EQ(d.characters.size(), static_cast<size_t>(kCells));
        // The heading is 20 characters long, so 30 blanks before it centre it on 80 columns.
        EXPECT_EQ(d.rows[0], std::string(30, ' ') + "Learning Lumen Setup");
        ExpectDoubleFrame(d, 4, 2, 75, 22);
        ExpectCentredTitle(d, 2, 4, 75);
        for (int row = 1; row < 24; ++row) {
            // The columns outside the frame, which spans 4 to 75. Any character there means that
            // text has run over the frame or that a shadow or box is misplaced.
            for (int column : {0, 1, 2, 3, 76, 77, 78, 79}) {
                EXPECT_EQ(d.At(row, column), ' ') << "row " << row << " column " << column;
            }
        }
        EXPECT_EQ(d.rows[1], "");
        EXPECT_EQ(d.rows[23], "");
        EXPECT_FALSE(d.rows[24].empty()) << "no key line";
    }
}

TEST_F(DemoScript, KeyLinesNameTheKeys) {
    for (const Dialog& dialog : Dialogs()) {
        SCOPED_TRACE(dialog.screen);
        const std::string& keys = Drawn(dialog.screen).rows[24];
        if (dialog.asks != Asks::kNothing) {
            EXPECT_NE(keys.find("Enter"), std::string::npos) << keys;
            EXPECT_NE(keys.find("F1=Help"), std::string::npos) << keys;
        }
        std::string name = dialog.screen;
        // On the closing screens Ctrl+X only turns them into "incsetup".
        if (name != "incsetup" && name != "outtaspace" && name != "findlum") {
            EXPECT_NE(keys.find("Ctrl+X"), std::string::npos) << keys;
        }
        // The key line is centred.
        size_t first = keys.find_first_not_of(' ');
        // Must hold before the subtraction below, since an empty row gives npos and a meaningless
        // length.
        ASSERT_NE(first, std::string::npos);
        int length = static_cast<int>(keys.size() - first);
        // Integer division puts the odd blank on the right: a line of 33 characters must start at
        // column 23, leaving 24 columns after it.
        EXPECT_EQ(static_cast<int>(first), (80 - length) / 2) << keys;
    }
}

TEST_F(DemoScript, DialogsStayInsideTheirBoxWithAShadow) {
    for (const Dialog& dialog : Dialogs()) {
        const ScreenFacts& f = Facts(dialog.screen);
        // Screens that clear the full width are pages with a fixed frame, checked by
        // FullPagesStayInsideTheirFrame. Here only the smaller boxes count, whose frame coincides
        // with their clear area.
        if (f.clearLeft == 0 && f.clearRight == 79)
            continue;
        SCOPED_TRACE(dialog.screen);
        const Drawing& d = Drawn(dialog.screen);
        ASSERT_EQ(d.characters.size(), static_cast<size_t>(kCells));
        ExpectDoubleFrame(d, f.clearLeft, f.clearTop, f.clearRight, f.clearBottom);
        ExpectCentredTitle(d, f.clearTop, f.clearLeft, f.clearRight);
        // The shadow lies one row below and one column to the right of the box, and begins one
        // cell in from the corner. The mask 0x70 picks the background colour bits of the
        // attribute, and zero there is black. The characters under the shadow are not checked.
        for (int column = f.clearLeft + 1; column <= f.clearRight + 1; ++column) {
            EXPECT_EQ(d.AttributeAt(f.clearBottom + 1, column) & 0x70, 0) << "shadow " << column;
        }
        for (int row = f.clearTop + 1; row <= f.clearBottom + 1; ++row) {
            EXPECT_EQ(d.AttributeAt(row, f.clearRight + 1) & 0x70, 0) << "shadow row " << row;
        }
        if (dialog.asks == Asks::kPath) {
            // The field lies in a single frame, its scroll marks inside it.
            EXPECT_EQ(d.At(f.inputRow - 1, f.inputColumn - 3), 0xDA);
            EXPECT_EQ(d.At(f.inputRow + 1, f.inputColumn + f.inputWidth + 2), 0xD9);
        }
    }
    // The optional-file note draws one row inside the error message.
    const Drawing& note = Drawn("nonvital");
    ExpectDoubleFrame(note, 10, 5, 69, 19);
    EXPECT_NE(note.rows[12].find("optional"), std::string::npos) << Dump(note.rows);
    // This text and the file name below belong to the "readerr" message drawn beneath. Finding
    // them shows that the note left the rest of the message standing.
    EXPECT_NE(note.rows[7].find("could not read"), std::string::npos) << Dump(note.rows);
    EXPECT_NE(note.rows[8].find("LESSON1.DAT"), std::string::npos) << Dump(note.rows);
}

// The disk prompts and the copy errors are drawn over the copying page: no
// letter of its text may show beside their box or its shadow (only the page
// frame's sides, columns 4 and 75, stand there).
TEST_F(DemoScript, CopyingPageTextShowsNowhereBesideTheDialogsOverIt) {
    for (int index = 0; index < kFixedScreenCount; ++index) {
        const char* over = ShownOver(index);
        if (over == nullptr || std::string(over) != "mcopying")
            continue;
        const char* name = FixedScreenNames[index];
        SCOPED_TRACE(name);
        const ScreenFacts& f = Facts(name);
        const Drawing& d = Drawn(name);
        ASSERT_EQ(d.characters.size(), static_cast<size_t>(kCells));
        for (int row = f.clearTop; row <= f.clearBottom + 1; ++row) {
            for (int column = 0; column < kConsoleColumns; ++column) {
                if ((column >= f.clearLeft && column <= f.clearRight + 1) || column == 4 ||
                    column == 75)
                    continue;
                EXPECT_EQ(d.At(row, column), ' ') << "row " << row << " column " << column;
            }
        }
    }
}

TEST_F(DemoScript, PathPagesKeepTheFieldClearOfText) {
    for (const Dialog& dialog : Dialogs()) {
        if (dialog.asks != Asks::kPath)
            continue;
        SCOPED_TRACE(dialog.screen);
        const ScreenFacts& f = Facts(dialog.screen);
        const Drawing& d = Drawn(dialog.screen);
        // Covers the inside of the field's frame, two columns beyond the field at each end, so
        // that typed text and scroll marks do not land on printed characters.
        for (int column = f.inputColumn - 2; column <= f.inputColumn + f.inputWidth + 1; ++column) {
            EXPECT_EQ(d.At(f.inputRow, column), ' ') << "column " << column;
        }
        // The single frame takes the rows directly above and below the field, so these are the
        // first rows outside it. A row that falls on or beyond the dialog's own frame is not
        // checked, since it is not blank there.
        for (int row : {f.inputRow - 2, f.inputRow + 2}) {
            if (row > f.clearTop && row < f.clearBottom) {
                for (int column = f.inputColumn - 3; column <= f.inputColumn + f.inputWidth + 2;
                     ++column) {
                    EXPECT_EQ(d.At(row, column), ' ') << "row " << row << " column " << column;
                }
            }
        }
    }
}

TEST_F(DemoScript, HelpPagesStayInsideTheFrame) {
    const ScreenFacts& frame = Facts("helpframe");
    // Several dialogs may share help pages. The set has each page checked once, and a missing or
    // broken chain adds nothing here, as EveryDialogHasAShortHelpChain reports it.
    std::set<int> pages;
    for (int i = 0; i < kFixedScreenCount; ++i) {
        for (int page : HelpChain(S(), S().screen[i].help)) pages.insert(page);
    }
    ASSERT_FALSE(pages.empty());
    for (int page : pages) {
        const char* name = FixedScreenNames[page];
        SCOPED_TRACE(name);
        const Drawing& alone = S().framesAlone.at(name);
        const Drawing& d = Drawn(std::string("help:") + name);
        ExpectDoubleFrame(d, frame.clearLeft, frame.clearTop, frame.clearRight, frame.clearBottom,
                          frame.clearBottom - 2);
        ExpectCentredTitle(d, frame.clearTop, frame.clearLeft, frame.clearRight);
        // The page writes only between the frame's title and its key line.
        int changed = 0;
        for (int row = 0; row < kConsoleRows; ++row) {
            for (int column = 0; column < kConsoleColumns; ++column) {
                // Compares characters only, so a page that changes just a colour, or writes a
                // blank over a blank, counts as leaving the cell alone.
                if (d.At(row, column) == alone.At(row, column))
                    continue;
                ++changed;
                // The limits keep pages off the title row, the dividing line and everything below
                // it, and leave one free column inside each side of the frame.
                EXPECT_TRUE(row > frame.clearTop && row < frame.clearBottom - 2 &&
                            column > frame.clearLeft + 1 && column < frame.clearRight - 1)
                    << "row " << row << " column " << column << "\n"
                    << Dump(d.rows);
            }
        }
        // Without this a page that draws nothing at all would pass, since the loop would find no
        // cell to object to.
        EXPECT_GT(changed, 0);
        EXPECT_NE(d.rows[frame.clearBottom - 3].find("Page"), std::string::npos) << Dump(d.rows);
    }
}

// The help of a dialog, paged through, with help on help and back.
TEST(DemoScriptRun, HelpOpensOnWelcomeAndPagesThroughItsChain) {
    // Each dump records the display after the keys to its left. The second PGDN comes on the last
    // of two pages. F1 then opens help on help, the first ESC returns to the page left, the second
    // closes help, and ENTER ends WaitForEnter so that the run can finish.
    Outcome run = RunOnDemo("help",
                            "F1 dump @DIR/first PGDN dump @DIR/second PGDN dump @DIR/beep "
                            "F1 dump @DIR/usinghelp ESC dump @DIR/back ESC dump @DIR/closed ENTER",
                            [] {
                                ShowScreen(Screens[ScreenIndex("welcome")]);
                                WaitForEnter();
                            });
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> first = script_run::DumpedRows(run.dir, "first");
    EXPECT_NE(first[4].find("About Setup"), std::string::npos) << Dump(first);
    EXPECT_NE(first[19].find("Page 1 of 2"), std::string::npos) << Dump(first);
    std::vector<std::string> second = script_run::DumpedRows(run.dir, "second");
    EXPECT_NE(second[4].find("Leaving Setup"), std::string::npos) << Dump(second);
    EXPECT_NE(script_run::DumpedRows(run.dir, "usinghelp")[4].find("Using Help"),
              std::string::npos);
    // Returning from help on help must lead to the second page again, not to the start of the
    // chain. It also shows that the extra PGDN did not move off the last page.
    EXPECT_NE(script_run::DumpedRows(run.dir, "back")[4].find("Leaving Setup"), std::string::npos);
    std::vector<std::string> closed = script_run::DumpedRows(run.dir, "closed");
    EXPECT_NE(closed[2].find("Welcome"), std::string::npos) << Dump(closed);
    // The welcome page must be back whole, with nothing of the help window left on the row below
    // its title.
    EXPECT_EQ(closed[3].find("Help"), std::string::npos) << Dump(closed);
}

// A disk prompt's own menu in its input box: Down, Enter gives the second
// item's value, which leaves setup.
TEST(DemoScriptRun, DriveNotReadyMenuRunsInItsInputBox) {
    // Static storage lets the body set it without a capture. It starts at -1, a value different
    // from the expected 1, so a body that never reaches the menu cannot pass.
    static int16_t chosen = -1;
    Outcome run = RunOnDemo("menu", "dump @DIR/menu DOWN ENTER", [] {
        SetVariable("DRIVE", "A:");
        SetVariable("DISKNAME", "Learning Lumen Disk 2");
        // Draws the copy page first, as ShownOver does for this prompt, so the menu runs over the
        // same background as in the recorded drawings.
        ShowScreen(Screens[ScreenIndex("mcopying")]);
        Screen* prompt = Screens[ScreenIndex("badsdisk")];
        ShowScreen(prompt);
        chosen = RunScreenMenu(prompt, -1);
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(chosen, 1);
    std::vector<std::string> rows = script_run::DumpedRows(run.dir, "menu");
    // The dump is taken before DOWN is pressed, so these rows show the menu as it opens. Both
    // items must be on display in their order, because DOWN and ENTER choose the second by
    // position.
    EXPECT_NE(rows[15].find("Retry"), std::string::npos) << Dump(rows);
    EXPECT_NE(rows[16].find("Exit Setup"), std::string::npos) << Dump(rows);
    EXPECT_NE(rows[7].find("Drive A: is not ready."), std::string::npos) << Dump(rows);
}

}  // namespace
