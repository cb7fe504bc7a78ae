// Screen display: draws a parsed Screen through the console's operations,
// records each shown screen in ScreenHistory, and waits for Enter.
#include "ui/screen_display.h"

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "inf/symbols.h"
#include "ui/help_frame.h"
#include "ui/screen.h"
#include "ui/screen_history.h"

namespace {

// Walks a screen's linked display list and draws each item at an offset, using console calls for
// colour, cursor and output. ShowScreen starts DrawScreen at the origin; DrawScreen picks a helper
// by item kind, and an included screen re-enters DrawScreen, so nesting is recursion. The current
// console colours are shared state: DrawScreen, DrawLine and DrawBoxItem each save them on entry
// and put them back at the end. Centred text depends on DisplayLength reading markup just as
// WriteText does.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The start column that centres width columns. Wider items start at column
// 0 rather than off the left edge.
int16_t CentredColumn(int width) {
    // Division drops the odd column to the right: with 80 columns, width 21 gives 59 / 2 = 29,
    // leaving 30 after the item.
    int column = (kConsoleColumns - width) / 2;
    return static_cast<int16_t>(column < 0 ? 0 : column);
}

void DrawLine(const ScreenItem* item, int16_t dx, int16_t dy) {
    const ScreenLine* line = static_cast<const ScreenLine*>(item->data);
    uint8_t foreground;
    uint8_t background;
    int16_t normal;
    GetColors(&foreground, &background, &normal);
    SetColors(line->foreground, line->background, 1);
    // A centred line ignores both dx and its own column; its row still follows dy.
    int16_t column = item->kind == kItemLineCentred ? CentredColumn(line->length)
                                                    : static_cast<int16_t>(dx + item->column);
    int16_t count = line->length;
    // A run stays within its row.
    if (column >= 0 && column < kConsoleColumns && column + count > kConsoleColumns) {
        // With 80 columns, a run of 20 starting at column 70 is cut to 10.
        count = static_cast<int16_t>(kConsoleColumns - column);
    }
    SetCursor(static_cast<int16_t>(dy + item->row), column);
    // The parser stores 0 when the script gives no character for the line.
    RepeatChar(line->character == 0 ? kDefaultLineCharacter : line->character, count);
    SetColors(foreground, background, normal);
}

void DrawBoxItem(const ScreenItem* item, int16_t dx, int16_t dy) {
    const ScreenBox* box = static_cast<const ScreenBox*>(item->data);
    uint8_t foreground;
    uint8_t background;
    int16_t normal;
    GetColors(&foreground, &background, &normal);
    SetColors(box->foreground, box->background, 1);
    int16_t top = static_cast<int16_t>(dy + item->row);
    // Both corners are inclusive, hence the -1: top 5 with height 3 ends at row 7.
    int16_t bottom = static_cast<int16_t>(top + box->height - 1);
    int16_t left = item->kind == kItemBoxCentred ? CentredColumn(box->width)
                                                 : static_cast<int16_t>(dx + item->column);
    int16_t right = static_cast<int16_t>(left + box->width - 1);
    DrawBox(left, top, right, bottom, box->style);
    SetColors(foreground, background, normal);
}

void DrawInclude(const ScreenItem* item, int16_t dx, int16_t dy) {
    Screen* included = static_cast<Screen*>(item->data);
    if (item->kind == kItemIncludeRelative) {
        // Offsets add up through nesting: an include at column 4 of a screen drawn at dx 10 starts
        // at column 14.
        DrawScreen(included, static_cast<int16_t>(dx + item->column),
                   static_cast<int16_t>(dy + item->row), true, true);
        return;
    }
    // An absolute include with the default clear area is drawn over what is
    // there; any other area of its own is cleared first.
    bool defaultArea = included->clearLeft == 0 && included->clearTop == 0 &&
                       included->clearRight == 79 && included->clearBottom == 24;
    DrawScreen(included, 0, 0, false, !defaultArea);
}

}  // namespace

int16_t DisplayLength(const char* line) {
    if (line == nullptr)
        return 0;
    int length = 0;
    for (const char* p = line; *p != 0;) {
        if (p[0] == '%' && IsDigit(p[1]) && IsDigit(p[2]) && IsDigit(p[3])) {
            // Undoes the three-digit form the parser writes for a variable: "%012" gives 0 + 10 +
            // 2 = 12.
            int index = (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
            const char* value = VariableValueAt(index);
            // The value's characters are counted as they stand, with no markup read in them; a
            // null value adds no columns.
            for (; value != nullptr && *value != 0; ++value) ++length;
            p += 4;
        } else if (p[0] == '%' && p[1] == '%') {
            ++length;
            p += 2;
        } else if (p[0] == '^' && p[1] == '^') {
            ++length;
            p += 2;
        } else if (p[0] == '^' && IsDigit(p[1])) {
            p += 2;  // a colour code takes no column
        } else {
            // Any other '^' is written as it stands and the character after it
            // is taken on its own, as WriteText does.
            ++length;
            ++p;
        }
    }
    return static_cast<int16_t>(length);
}

void DrawTextLines(char** lines, int16_t column, int16_t row, bool centred) {
    if (lines == nullptr)
        return;
    // A blank line is an empty string, not null, so it uses up a row without ending the loop.
    for (int i = 0; lines[i] != nullptr; ++i) {
        int16_t start = centred ? CentredColumn(DisplayLength(lines[i])) : column;
        SetCursor(static_cast<int16_t>(row + i), start);
        WriteText(lines[i]);
    }
}

void DrawScreen(Screen* screen, int16_t dx, int16_t dy, bool clearRelative, bool clear) {
    if (screen == nullptr)
        return;
    uint8_t foreground;
    uint8_t background;
    int16_t normal;
    // Saved so that, after an include returns, the including screen's remaining items are drawn in
    // its own colours again.
    GetColors(&foreground, &background, &normal);

    SetScreenColors(ColorPair{screen->foreground, screen->background});
    SetColors(screen->foreground, screen->background, 1);

    if (clear && clearRelative) {
        // Only the rows follow the offset; the columns cleared are the screen's own. With 25 rows,
        // dy 20 and height 10 give 29, which is cut to 24.
        int bottom = dy + screen->height - 1;
        if (bottom > kConsoleRows - 1)
            bottom = kConsoleRows - 1;
        // A screen that spans no rows has nothing to clear.
        if (screen->height > 0 && dy <= bottom) {
            ClearRect(screen->clearLeft, dy, screen->clearRight, static_cast<int16_t>(bottom));
        }
    } else if (clear) {
        ClearRect(screen->clearLeft, screen->clearTop, screen->clearRight, screen->clearBottom);
    }

    // List order is script order, so a later item overwrites an earlier one where they overlap.
    for (const ScreenItem* item = screen->items; item != nullptr; item = item->next) {
        switch (item->kind) {
            case kItemText:
            case kItemTextCentred:
                DrawTextLines(static_cast<char**>(item->data),
                              static_cast<int16_t>(dx + item->column),
                              static_cast<int16_t>(dy + item->row), item->kind == kItemTextCentred);
                break;
            case kItemIncludeRelative:
            case kItemIncludeAbsolute:
                DrawInclude(item, dx, dy);
                break;
            case kItemLine:
            case kItemLineCentred:
                DrawLine(item, dx, dy);
                break;
            case kItemBox:
            case kItemBoxCentred:
                DrawBoxItem(item, dx, dy);
                break;
            default:
                break;
        }
    }
    SetColors(foreground, background, normal);
}

void ShowScreen(Screen* screen) {
    if (screen == nullptr)
        return;
    // Pushed before drawing because a whole-screen clear discards history: when the newest node is
    // kept, it is then this screen's.
    if (!HelpActive)
        PushScreenHistory(screen);
    // DrawScreen restores the colours it finds on entry, so setting the slot's colours first
    // leaves them current afterwards.
    SetColors(ColorSlots[kSlotScreen].foreground, ColorSlots[kSlotScreen].background, 1);
    DrawScreen(screen, 0, 0, false, true);
}

void WaitForEnter() {
    while (true) {
        uint16_t key = ReadKey();
        if (key == KeyEnter)
            return;
        // Other keys are ignored, and closing help resumes the wait; only Enter returns to the
        // caller.
        if (key == HelpKey) {
            ShowHelp();
        } else if (key == ExitKey) {
            FinishSetup();
        }
    }
}
