// The records a [screen NAME] section is parsed into: the screen-wide
// settings and its display list. Allocated once, never freed.
#pragma once

#include <cstdint>

struct InfList;
struct Menu;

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

struct ScreenItem {
    ScreenItem* next;
    int16_t kind;    // ScreenItemKind
    int16_t column;  // relative to the screen's origin
    int16_t row;
    void* data;      // text: char** ended by a null; include: Screen*; line: 4 bytes; box: 5 bytes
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
};

// The first text line of the screen's first item when that item is a text
// block, else null (the fatal-screen routine prints it).
const char* ScreenFirstTextLine(const Screen* screen);
