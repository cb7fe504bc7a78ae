// The list box: one selection dialog in a frame, redrawn line by line as the
// highlight moves, scrolled by one line at its edges. All of its state lives
// in one ListBox record for the length of one call.
#include "ui/list_box.h"

#include <cstring>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "inf/fatal.h"
#include "inf/symbols.h"
#include "ui/help_frame.h"

namespace {

constexpr char kListMoreName[] = "LISTMORE";

constexpr int16_t kEllipsisLength = 3;

enum Redraw : int16_t { kRedrawNone, kRedrawFull, kRedrawScrollDown, kRedrawScrollUp };

struct ListBox {
    const char* const* texts;
    int16_t count;  // items before the first null or empty text
    int16_t column;
    int16_t row;
    int16_t width;      // past the right edge: up to a right border in column 80
    bool rightBorder;   // the right border lies on the screen
    bool bottomBorder;  // the bottom border lies on the screen
    int16_t firstRow;   // first item row, inside the top border
    int16_t lastRow;    // last item row, inside the bottom border
    int16_t visible;    // item rows
    int16_t textWidth;
    int16_t top;     // first item on display
    int16_t cursor;  // highlighted row, 0 = firstRow
    int16_t previousTop;
    int16_t previousCursor;
    int16_t redraw;
};

void SetMenuColors(int16_t normal) {
    SetColors(ColorSlots[kSlotMenu].foreground, ColorSlots[kSlotMenu].background, normal);
}

// One item on its row, the bar from column + 2 blanked first, in normal or
// reverse video; the colours end as slot 3, normal, whatever codes the text
// held.
void WriteItemLine(const ListBox& box, int16_t item, int16_t screenRow, int16_t normal) {
    SetMenuColors(normal);
    SetCursor(screenRow, box.column + 2);
    RepeatChar(' ', box.width - 4);
    SetCursor(screenRow, box.column + 3);
    FormatListLine(box.texts[item], box.textWidth);
    SetMenuColors(1);
}

// The item alone, without the bar (the bar is already drawn).
void WriteItemText(const ListBox& box, int16_t item, int16_t screenRow, int16_t normal) {
    SetMenuColors(normal);
    SetCursor(screenRow, box.column + 3);
    FormatListLine(box.texts[item], box.textWidth);
    SetMenuColors(1);
}

// A border row from the left corner, up to the right corner or the right
// edge of the screen.
void DrawBorderRow(const ListBox& box, int16_t screenRow, uint8_t left, uint8_t right) {
    const FrameStyle& style = FrameStyles[0];
    SetCursor(screenRow, box.column);
    RepeatChar(left, 1);
    RepeatChar(style.horizontal, static_cast<int16_t>(box.width - 2));
    if (box.rightBorder)
        RepeatChar(right, 1);
}

void DrawFrame(const ListBox& box) {
    SetMenuColors(1);
    if (box.rightBorder && box.bottomBorder) {
        DrawBox(box.column, box.row, static_cast<int16_t>(box.column + box.width - 1),
                static_cast<int16_t>(box.lastRow + 1), 0);
    } else {
        // Only what lies on the screen is drawn: nothing wraps round.
        const FrameStyle& style = FrameStyles[0];
        DrawBorderRow(box, box.row, style.topLeft, style.topRight);
        for (int16_t line = box.firstRow; line <= box.lastRow; ++line) {
            SetCursor(line, box.column);
            RepeatChar(style.vertical, 1);
            if (box.rightBorder) {
                SetCursor(line, static_cast<int16_t>(box.column + box.width - 1));
                RepeatChar(style.vertical, 1);
            }
        }
        if (box.bottomBorder)
            DrawBorderRow(box, box.lastRow + 1, style.bottomLeft, style.bottomRight);
    }
    if (box.count > box.visible && box.bottomBorder) {
        SetCursor(box.lastRow + 1, box.column + 2);
        SetColors(ColorSlots[kSlotListMore].foreground, ColorSlots[kSlotListMore].background, 1);
        // A script without LISTMORE ends here, through the badmacro screen.
        const Variable* more =
            static_cast<const Variable*>(RequireSymbol(kListMoreName, kSymbolVariable));
        if (more != nullptr)
            WriteText(more->value);
        SetMenuColors(1);
    }
}

void DrawPass(ListBox& box) {
    WriteItemLine(box, box.previousTop + box.previousCursor, box.firstRow + box.previousCursor, 1);
    const int16_t interiorLeft = box.column + 1;
    const int16_t interiorRight = static_cast<int16_t>(box.column + box.width - 2);
    const int16_t barRow = box.firstRow + box.cursor;
    if (box.redraw != kRedrawNone) {
        if (box.redraw == kRedrawFull) {
            ClearRect(interiorLeft, box.firstRow, interiorRight, box.lastRow);
        } else if (box.redraw == kRedrawScrollDown) {
            ScrollRectDown(interiorLeft, box.firstRow, interiorRight, box.lastRow);
        } else {
            ScrollRectUp(interiorLeft, box.firstRow, interiorRight, box.lastRow);
        }
        SetMenuColors(0);
        SetCursor(barRow, box.column + 2);
        RepeatChar(' ', box.width - 4);
        SetMenuColors(1);
        if (box.redraw == kRedrawFull) {
            for (int16_t line = 0; box.top + line < box.count && box.firstRow + line <= box.lastRow;
                 ++line) {
                WriteItemText(box, box.top + line, box.firstRow + line, line == box.cursor ? 0 : 1);
            }
        } else if (box.redraw == kRedrawScrollDown) {
            WriteItemText(box, box.top, box.firstRow, 0);
        } else {
            WriteItemText(box, static_cast<int16_t>(box.top + box.visible - 1), box.lastRow, 0);
        }
        box.redraw = kRedrawNone;
    } else {
        WriteItemLine(box, box.top + box.cursor, barRow, 0);
    }
    SetCursor(barRow, box.column + 3);
}

// Brings item on display for the type-ahead.
void MoveTo(ListBox& box, int16_t item) {
    if (item >= box.top && item <= box.top + box.visible - 1) {
        box.cursor = item - box.top;
    } else if (item < box.visible - 1) {
        box.top = 0;
        box.cursor = item;
        box.redraw = kRedrawFull;
    } else {
        box.top = static_cast<int16_t>(item - box.visible + 1);
        box.cursor = box.visible - 1;
        box.redraw = kRedrawFull;
    }
}

void TypeAhead(ListBox& box, uint16_t key) {
    const uint16_t wanted = UpcaseKey(key);
    const int16_t chosen = static_cast<int16_t>(box.top + box.cursor);
    for (int16_t j = static_cast<int16_t>(chosen + 1); j <= chosen + box.count; ++j) {
        const int16_t item = static_cast<int16_t>(j % box.count);
        const uint8_t first = static_cast<uint8_t>(box.texts[item][0]);
        if (UpcaseKey(first) == wanted) {
            MoveTo(box, item);
            return;
        }
    }
}

void ActOnKey(ListBox& box, uint16_t key) {
    const int16_t chosen = box.top + box.cursor;
    const int16_t n = box.count;
    const int16_t visible = box.visible;
    if (key == KeyUp || key == KeyLeft || key == KeyBackspace) {
        if (box.cursor > 0) {
            --box.cursor;
        } else if (chosen > 0) {
            --box.top;
            box.redraw = kRedrawScrollDown;
        }
    } else if (key == KeyDown || key == KeyRight || key == KeySpace) {
        if (chosen < n - 1) {
            if (box.cursor < visible - 1) {
                ++box.cursor;
            } else {
                ++box.top;
                box.redraw = kRedrawScrollUp;
            }
        }
    } else if (key == KeyHome) {
        if (box.top == 0 && box.cursor == 0) {
            RejectKey();
        } else {
            box.redraw = kRedrawFull;
        }
        box.top = 0;
        box.cursor = 0;
    } else if (key == KeyEnd) {
        const int16_t lastTop = n >= visible ? n - visible : 0;
        const int16_t lastCursor = n >= visible ? visible - 1 : n - 1;
        if (box.top == lastTop && box.cursor == lastCursor) {
            RejectKey();
        } else {
            box.redraw = kRedrawFull;
        }
        box.top = lastTop;
        box.cursor = lastCursor;
    } else if (key == KeyPgUp) {
        // At the first page the highlight stays where it is, with a beep.
        if (box.top == 0) {
            RejectKey();
        } else {
            box.top = static_cast<int16_t>(box.top - (visible - 1));
            if (box.top < 0)
                box.top = 0;
            box.cursor = 0;
            box.redraw = kRedrawFull;
        }
    } else if (key == KeyPgDn) {
        if (box.top >= n - visible) {
            RejectKey();
        } else {
            box.top = static_cast<int16_t>(box.top + (visible - 1));
            if (box.top > n - visible)
                box.top = n - visible;
            box.cursor = (n < visible ? n : visible) - 1;
            box.redraw = kRedrawFull;
        }
    } else if (key == HelpKey) {
        ShowHelp();
        DrawFrame(box);
        box.redraw = kRedrawFull;
    } else if (key == ExitKey) {
        FinishSetup();
    } else if (key != KeyEnter) {
        TypeAhead(box, key);
    }
}

}  // namespace

void FormatListLine(const char* text, int16_t textWidth) {
    char line[kListLineMax + 1];
    size_t length = 0;
    while (length < kListLineMax && text[length] != '\0') {
        line[length] = text[length];
        ++length;
    }
    line[length] = '\0';
    if (textWidth >= 0 && length > static_cast<size_t>(textWidth)) {
        if (textWidth >= kEllipsisLength) {
            line[textWidth - kEllipsisLength] = '\0';
            std::strcat(line, "...");
        } else {
            // No room for the dots: the first characters alone.
            line[textWidth] = '\0';
        }
    }
    WriteText(line);
}

int16_t RunListBox(const char* const* texts, int16_t initialIndex, int16_t column, int16_t row,
                   int16_t width, int16_t height) {
    ListBox box{};
    box.texts = texts;
    while (texts[box.count] != nullptr && texts[box.count][0] != '\0') ++box.count;
    if (box.count == 0)
        return 0;
    if (height > box.count + 2)
        height = box.count + 2;
    if (width == 0) {
        FatalError(kMsgUnknownError, kExitBoxWithoutWidth);
    }
    // Near the right or bottom edge the box keeps every item row that lies on
    // the screen; only border rows and columns past it are left out. Past the
    // right edge the box is taken as if its right border stood in column 80,
    // so that the item rows end at column 79 and nothing wraps round.
    box.column = column;
    box.row = row;
    box.firstRow = static_cast<int16_t>(row + 1);
    box.visible = static_cast<int16_t>(height - 2);
    if (box.firstRow + box.visible > kConsoleRows)
        box.visible = static_cast<int16_t>(kConsoleRows - box.firstRow);
    box.lastRow = static_cast<int16_t>(box.firstRow + box.visible - 1);
    box.bottomBorder = box.lastRow + 1 < kConsoleRows;
    box.rightBorder = column + width - 1 < kConsoleColumns;
    if (!box.rightBorder)
        width = static_cast<int16_t>(kConsoleColumns + 1 - column);
    box.width = width;
    box.textWidth = width - 5;
    // An item row needs a cell of text on the screen: a box with none ends
    // the program as a screen without an input box does.
    if (row < 0 || column < 0 || box.visible < 1 || box.textWidth < 1) {
        FatalError(kMsgUnknownError, kExitBoxWithoutWidth);
    }

    uint8_t savedForeground;
    uint8_t savedBackground;
    int16_t savedNormal;
    GetColors(&savedForeground, &savedBackground, &savedNormal);
    DrawFrame(box);

    if (initialIndex < 0)
        initialIndex = 0;
    if (initialIndex >= box.count)
        initialIndex = box.count - 1;
    box.cursor = initialIndex;
    if (initialIndex > box.visible - 1) {
        box.top = static_cast<int16_t>(initialIndex - box.visible + 1);
        box.cursor = box.visible - 1;
    }
    box.redraw = kRedrawFull;
    DrainKeys();

    uint16_t key;
    do {
        DrawPass(box);
        box.previousTop = box.top;
        box.previousCursor = box.cursor;
        key = ReadKey();
        ActOnKey(box, key);
    } while (key != KeyEnter);

    const int16_t chosen = box.top + box.cursor;
    WriteItemLine(box, chosen, box.firstRow + box.cursor, 1);
    SetColors(savedForeground, savedBackground, savedNormal);
    return chosen;
}
