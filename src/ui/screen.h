// The records a [screen NAME] section is parsed into: the screen-wide
// settings and its display list. Allocated once, never freed.
#pragma once

#include <cstdint>

struct InfList;
struct Menu;

// Limits of a screen's text. A block or line beyond them is a script error.
constexpr int kScreenTextMaxLines = 24;       // lines of one text block
constexpr int kScreenLineMax = 119;           // stored characters of a line (%NAME as %nnn)
constexpr int kScreenVariableNameMax = 79;    // a variable name after '%'
constexpr int kScreenWordMax = 80;            // keywords and names of commands
constexpr int kScreenVariableIndexMax = 999;  // %nnn holds three digits
// The most items one screen may draw, counting the items of the screens it
// includes each time they are included. A screen past it is a script error,
// so drawing any screen is bounded.
constexpr int32_t kScreenDrawnItemsMax = 16000;

// The character of a line item that gives none (code page 437 single line).
constexpr uint8_t kDefaultLineCharacter = 0xC4;
// Frame styles 0 to 5 (FrameStyles of the console).
constexpr int kMaxFrameStyle = 5;

enum ScreenItemKind : int16_t {
    kItemText = 0,
    kItemTextCentred = 1,
    kItemIncludeRelative = 2,
    kItemIncludeAbsolute = 3,
    kItemLine = 4,
    kItemLineCentred = 5,
    kItemBox = 6,
    kItemBoxCentred = 7,
};

// Payload of a line item (kinds 4 and 5).
struct ScreenLine {
    uint8_t length;
    uint8_t character;   // 0: kDefaultLineCharacter
    uint8_t foreground;  // 0xFF: the screen's colour
    uint8_t background;
};

// Payload of a box item (kinds 6 and 7); width and height include the borders.
struct ScreenBox {
    uint8_t width;
    uint8_t height;
    uint8_t style;  // 0 to kMaxFrameStyle
    uint8_t foreground;
    uint8_t background;
};

struct ScreenItem {
    ScreenItem* next;
    int16_t kind;    // ScreenItemKind
    int16_t column;  // relative to the screen's origin
    int16_t row;
    // text: char** ended by a null; include: Screen*; line: ScreenLine*;
    // box: ScreenBox*
    void* data;
};

struct Screen {
    uint8_t clearLeft = 0;
    uint8_t clearTop = 0;
    uint8_t clearRight = 79;
    uint8_t clearBottom = 24;
    uint8_t inputColumn = 0;
    uint8_t inputRow = 0;
    uint8_t inputWidth = 0;  // 0: no input box
    uint8_t inputHeight = 0;
    int16_t height = 0;
    uint8_t foreground = 0xFF;
    uint8_t background = 0xFF;
    int16_t helpScreen = -1;  // index in FixedScreenNames, -1 none
    InfList* list = nullptr;
    Menu* menu = nullptr;
    ScreenItem* items = nullptr;
    // Items drawn by DrawScreen, includes expanded; at most
    // kScreenDrawnItemsMax.
    int32_t drawnItems = 0;
};

// The one empty line that every empty text line of every screen refers to.
extern char SharedEmptyText[1];

// The first text line of the screen's first item when that item is a text
// block, else null (the fatal-screen routine prints it).
const char* ScreenFirstTextLine(const Screen* screen);
