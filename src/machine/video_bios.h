// Video BIOS (INT 10h) text services on the 80 by 25 cell buffer. Only page 0
// exists; positions outside 80x25 are clipped, never written.
#pragma once

#include <cstdint>

namespace bios {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// 00h: sets the mode (the machine shows every text mode as 80x25) and clears.
void VideoSetMode(uint8_t mode);
// 01h: cursor shape, start line in the high byte, end line in the low byte;
// bit 5 of the start line (0x2000) hides the cursor.
void VideoSetCursorShape(uint16_t shape);
// 02h / 03h.
void VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column);
void VideoGetCursor(uint8_t page, uint8_t* row, uint8_t* column, uint16_t* shape);
// 05h.
void VideoSelectPage(uint8_t page);
// 06h / 07h: scrolls the rectangle by lines (0 blanks it all); new lines are
// blank in attribute. An inverted rectangle does nothing.
void VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right);
void VideoScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right);
// 09h: writes character and attribute count times from the cursor on,
// without moving the cursor (wrapping to the next rows, clipped at the end).
void VideoWriteCharAttr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count);
// 0Eh: teletype output; BEL (7) beeps, CR, LF and BS move the cursor.
void VideoTeletype(uint8_t character, uint8_t page, uint8_t color);
// 0Fh: the current mode; columns and active page through the pointers.
uint8_t VideoGetMode(uint8_t* columns, uint8_t* page);

}  // namespace bios
