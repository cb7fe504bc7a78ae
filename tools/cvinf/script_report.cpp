// The description cvinf check gives of a script that reads without error:
// what it defines, and what the installer uses that it lacks.
#include "script_report.h"

#include <cstdio>
#include <string>

#include "inf/lists.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "nearest_name.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace cvinf {
namespace {

// Screens the installer shows by index or fetches by name.
const int kUsedScreens[] = {8,  10, 9,  6,  5,  19, 20, 21, 22, 23, 24, 11, 12, 14, 15, 16,
                            17, 18, 27, 28, 30, 33, 35, 36, 38, 39, 41, 42, 43, 45, 47};
// Menus fetched by name: timestampm, retry, retryorignore, readonlyerrm.
const int kUsedMenus[] = {0, 2, 4, 5};
// Lists: sdisks, filestocopy, netsetup, ddisks (remove is not used).
const int kUsedLists[] = {0, 1, 2, 3};

// Gives nullptr for an index outside the table, -1 included, and for a slot the script left empty,
// so callers need only one test for "not defined".
Screen* ScreenAt(int index) {
    if (Screens == nullptr || index < 0 || index >= ScreenCount)
        return nullptr;
    return Screens[index];
}

// A screen holds only a pointer to its menu, so the name is found by address: the position in
// Menus is also the position in FixedMenuNames. A menu that is not in the table shows as "?".
std::string MenuName(const Menu* menu) {
    for (int i = 0; i < MenuCount; ++i) {
        if (Menus[i] == menu)
            return FixedMenuNames[i];
    }
    return "?";
}

std::string ListName(const InfList* list) {
    for (int i = 0; i < ListCount; ++i) {
        if (Lists[i] == list)
            return FixedListNames[i];
    }
    return "?";
}

// FlattenList returns an array that ends with a null entry. The array has to go back to the near
// heap once the rows are counted.
int RowCount(const InfList* list) {
    InfListRow** rows = FlattenList(list);
    int count = 0;
    while (rows[count] != nullptr) ++count;
    dos::NearFree(rows);
    return count;
}

// The help chain of a screen as "a > b > c"; a link to a screen the script
// lacks, or back into the chain, ends it and is named.
std::string HelpChain(const Screen* screen, std::string* missing) {
    std::string chain;
    bool seen[kFixedScreenCount] = {};
    // The walk starts at the page the screen links to, and the screen itself is not marked as
    // seen. If A links to B and B back to A, the chain of A therefore reads "B > A > B (loops)".
    // The bounds in the condition also keep index inside seen.
    for (int index = screen->helpScreen; index >= 0 && index < kFixedScreenCount;) {
        if (!chain.empty())
            chain += " > ";
        chain += FixedScreenNames[index];
        const Screen* page = ScreenAt(index);
        if (page == nullptr) {
            // Every screen whose chain reaches an undefined page adds its own line here, so one
            // page can be listed more than once.
            chain += " (not defined)";
            *missing += std::string("missing screen ") + FixedScreenNames[index] + " (help page)\n";
            break;
        }
        if (seen[index]) {
            chain += " (loops)";
            break;
        }
        seen[index] = true;
        index = page->helpScreen;
    }
    return chain;
}

std::string Describe(int index, const Screen* screen, std::string* missing) {
    std::string line = std::string("screen ") + FixedScreenNames[index];
    std::string details;
    // The first detail follows a colon and later ones a semicolon, as in "screen welcome: help
    // welcome1 > quitquery". A screen without details keeps its bare name.
    auto add = [&details](const std::string& text) {
        details += details.empty() ? ": " : "; ";
        details += text;
    };
    if (screen->helpScreen != -1)
        add("help " + HelpChain(screen, missing));
    if (screen->inputWidth != 0 || screen->inputHeight != 0) {
        char box[80];
        std::snprintf(box, sizeof box, "input box column %d row %d width %d height %d",
                      screen->inputColumn, screen->inputRow, screen->inputWidth,
                      screen->inputHeight);
        add(box);
    }
    if (screen->menu != nullptr)
        add("menu " + MenuName(screen->menu));
    if (screen->list != nullptr)
        add("list " + ListName(screen->list));
    return line + details + "\n";
}

}  // namespace

// What is lacking is gathered apart from the description, because HelpChain already finds gaps
// while the screens are being described, and those lines must come last.
std::string DescribeScript() {
    std::string out;
    std::string missing;

    for (int i = 0; i < ListCount; ++i) {
        out += std::string("list ") + FixedListNames[i] + ": " +
               Counted(RowCount(Lists[i]), "row", "rows") + "\n";
    }
    // Variables starts with the built-in ones, which FixedVariableNames does not hold, hence the
    // shift of the index.
    for (int i = kBuiltinVariableCount; i < VariableCount; ++i) {
        const char* value = Variables[i]->value;
        out += std::string("variable ") + FixedVariableNames[i - kBuiltinVariableCount] + " = \"" +
               (value != nullptr ? value : "") + "\"\n";
    }
    for (int i = 0; i < MenuCount; ++i) {
        const Menu* menu = Menus[i];
        out += std::string("menu ") + FixedMenuNames[i] + ": " +
               Counted(menu->itemCount, "item", "items") + ", default " +
               std::to_string(menu->defaultIndex) + "\n";
    }
    for (int i = 0; i < ScreenCount; ++i) {
        if (Screens[i] != nullptr)
            out += Describe(i, Screens[i], &missing);
    }

    for (int index : kUsedLists) {
        if (index >= ListCount)
            missing += std::string("missing list ") + FixedListNames[index] + "\n";
    }
    // Variables fill their table in the fixed order, so the number the script defines is the index
    // of the first name it lacks: with 5 defined, names 5 and up are missing.
    for (int i = VariableCount - kBuiltinVariableCount; i < kFixedVariableCount; ++i) {
        missing += std::string("missing variable ") + FixedVariableNames[i] + "\n";
    }
    for (int index : kUsedMenus) {
        if (index >= MenuCount)
            missing += std::string("missing menu ") + FixedMenuNames[index] + "\n";
    }
    // Unlike lists and menus, screens can leave gaps in their table, so each slot is looked at
    // instead of comparing with the count.
    for (int index : kUsedScreens) {
        if (ScreenAt(index) == nullptr) {
            missing += std::string("missing screen ") + FixedScreenNames[index] + "\n";
        }
    }
    // Undefined screens are passed over here and in the menu check below, since every index in
    // both tables is also in kUsedScreens and has been reported above.
    for (int index : kInputScreens) {
        const Screen* screen = ScreenAt(index);
        if (screen != nullptr && screen->inputWidth == 0) {
            missing += std::string("missing input box in screen ") + FixedScreenNames[index] + "\n";
        }
    }
    for (int index : kMenuScreens) {
        const Screen* screen = ScreenAt(index);
        if (screen != nullptr && screen->menu == nullptr) {
            missing += std::string("missing menu in screen ") + FixedScreenNames[index] + "\n";
        }
    }
    out += "defines " + Counted(ListCount, "list", "lists") + ", " +
           Counted(VariableCount - kBuiltinVariableCount, "variable", "variables") + ", " +
           Counted(MenuCount, "menu", "menus") + ", " + Counted(ScreenCount, "screen", "screens") +
           "\n";
    out += missing.empty() ? "nothing missing\n" : missing;
    return out;
}

}  // namespace cvinf
