// Text output: the console's colour state (colour slots, the attribute built
// from them, the monochrome mapping, the script's numbered colours and the
// colours of the screen on display) and every drawing operation of the
// program: cursor, runs of characters, marked-up text, frames, clearing and
// scrolling, screen set-up and cursor shape. All output goes through the
// video BIOS on page 0.
#pragma once

#include <cstdint>

// A foreground and a background colour: a colour number 0 to 15 in bits 0 to
// 3 and the blink bit in bit 7 (stored values are masked with 0x8F).
struct ColorPair {
    uint8_t foreground;
    uint8_t background;
};

// Passed to SetColors for a component that stays as it is; never stored.
constexpr uint8_t kKeepColor = 0xFF;
constexpr uint8_t kColorMask = 0x8F;

constexpr int kColorSlotCount = 7;
// Roles of ColorSlots entries.
enum ColorSlotIndex : int {
    kSlotCurrent = 0,   // the current colours
    kSlotScreen = 1,    // normal screen text, and the ^0 code
    kSlotEntry = 2,     // text entry fields
    kSlotMenu = 3,      // menus and list dialogs
    kSlotListMore = 4,  // the LISTMORE text on a list box border
    kSlotFatal = 5,     // the fatal-error message line, shown reversed
    kSlotExit = 6,      // the colours left on the screen at exit
};

constexpr int kNumberedColorCount = 10;  // ^0 to ^9; the script fills 1 to 9
constexpr int kFrameStyleCount = 6;
constexpr int kWriteTextRunSize = 120;  // run buffer of WriteText
// How many values deep a %nnn inside a value is still replaced by WriteText.
constexpr int kValueDepthMax = 8;

constexpr int kConsoleRows = 25;
constexpr int kConsoleColumns = 80;

// The cursor shape that shows no cursor (bit 5 of the start line set).
constexpr uint16_t kHiddenCursorShape = 0x2020;

// One frame style, in code page 437 characters.
struct FrameStyle {
    uint8_t fill;  // 1: the interior is blanked
    uint8_t horizontal;
    uint8_t vertical;
    uint8_t topLeft;
    uint8_t topRight;
    uint8_t bottomLeft;
    uint8_t bottomRight;
};

// 0 single, 1 double, 2 blank, 3 to 5 the same three filled.
extern const FrameStyle FrameStyles[kFrameStyleCount];

extern const ColorPair (&ColorSlots)[kColorSlotCount];
// The BIOS attribute of every write, clear and scroll; rebuilt only by
// ApplyNormalColors and ApplyReverseColors.
extern const uint8_t& CurrentAttribute;
// 1 when CurrentAttribute was built normally, 0 when reversed.
extern const int16_t& NormalColors;
// Non-zero: every newly built attribute goes through MapMonoAttribute.
extern const int16_t& MonoDisplay;
// The script's [color] entries for ^1 to ^9; 0xFF where undefined.
extern const ColorPair (&NumberedColors)[kNumberedColorCount];
// The colours of the screen on display (0xFF: none of its own), for ^0.
extern const ColorPair& ScreenColors;

// Cursor at (row mod 25, column mod 80).
void SetCursor(int16_t row, int16_t column);
// The cursor of page 0; either pointer may be null.
void GetCursor(int16_t* row, int16_t* column);
// count characters at the cursor in CurrentAttribute; the cursor ends just
// after the last one.
void WriteChars(const char* chars, int16_t count);
// The character count times (nothing for 0 or less); the cursor moves count
// columns on.
void RepeatChar(uint8_t character, int16_t count);
// Writes NUL-terminated marked-up text at the cursor (null writes nothing):
// "%%" and "^^" are the characters, %nnn the value of variable nnn, ^0 the
// screen's colours, ^1 to ^9 the numbered colours. The codes inside a value
// act too, a %nnn down to kValueDepthMax values deep. Never fails on any text;
// it stays within the cursor's row, and its work is bounded by the cells
// from the cursor to the end of the row: characters past them are not made,
// but every colour code still acts.
void WriteText(const char* text);
// The frame with the four given corner cells in style 0 to 5 (any other
// style number draws style 0); the cursor ends after the bottom-right corner.
void DrawBox(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t style);
// Blanks the rectangle in CurrentAttribute. The whole screen, outside help,
// also trims ScreenHistory to its newest entry.
void ClearRect(int16_t left, int16_t top, int16_t right, int16_t bottom);
// ClearRect (0, top, 79, bottom).
void ClearRows(int16_t top, int16_t bottom);
// Blanks the whole screen and, outside help, empties ScreenHistory.
void ClearScreen();
// Scroll the rectangle by one line; the new line is blank in CurrentAttribute.
void ScrollRectUp(int16_t left, int16_t top, int16_t right, int16_t bottom);
void ScrollRectDown(int16_t left, int16_t top, int16_t right, int16_t bottom);

// Stores the components that are not 0xFF in slot 0, then builds the
// attribute normally (normal non-zero) or reversed.
void SetColors(uint8_t foreground, uint8_t background, int16_t normal);
// Slot 0 and the normal flag; each pointer may be null.
void GetColors(uint8_t* foreground, uint8_t* background, int16_t* normal);
void ApplyNormalColors();
void ApplyReverseColors();
// Reduces an attribute to 0x07, 0x0F or 0x70 for a monochrome display.
uint8_t MapMonoAttribute(uint8_t attribute);
// Store the colour in slots 0 to 5 and return slot 0's previous value; the
// attribute is not rebuilt.
uint8_t SetAllForegrounds(uint8_t color);
uint8_t SetAllBackgrounds(uint8_t color);
// The colours the installer's start-up sets, used by the start-up, the
// authoring tool and test fixtures alike: every slot white on blue, entry
// fields black on white. The attribute is not rebuilt.
void ApplyStartUpColors();

// The console state is read through the const views above and written only
// through these (and the colour routines).
// Slot 0 to 6; the attribute is not rebuilt.
void SetColorSlot(int slot, ColorPair colors);
// CurrentAttribute as it stands, slot 0 unchanged.
void SetAttribute(uint8_t attribute);
// Non-zero: the monochrome mapping for every attribute built from now on.
void SetMonoDisplay(int16_t mono);
// ^index's colours (1 to 9; 0xFF components undefined).
void SetNumberedColor(int index, ColorPair colors);
// Every numbered colour undefined (0xFF).
void ClearNumberedColors();
// The colours of the screen on display (0xFF: none of its own), for ^0.
void SetScreenColors(ColorPair colors);

// Puts every item of the console state back to its value at program load
// (for a program started again in the same host process, and for tests).
void ResetConsoleState();

// First call: mode 3, page 0, the cursor shape saved and hidden. Every call:
// normal colours, ClearScreen, cursor to (1, 1).
void InitScreen();
// 1: the saved cursor shape; 0: no cursor.
void ShowCursor(int16_t on);
