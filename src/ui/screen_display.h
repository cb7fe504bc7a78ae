// Showing screens: the current dialog, its history, the drawing of a
// screen's display list, and the wait for Enter.
#pragma once

#include <cstdint>

struct Screen;

// Shows the screen as the current dialog (pushed on ScreenHistory unless
// help is up) and draws it. A null screen (one the script lacks) shows
// nothing.
void ShowScreen(Screen* screen);
// Draws the display list with its origin at (columnOffset, rowOffset),
// clearing its area first when clear is set (relative to the offset when
// clearRelative is set).
void DrawScreen(Screen* screen, int16_t columnOffset, int16_t rowOffset, bool clearRelative,
                bool clear);
// Writes a text item's lines on consecutive rows from (row, column); centred
// lines are placed on their DisplayLength, each on its own.
void DrawTextLines(char** lines, int16_t column, int16_t row, bool centred);
// The columns a stored (marked-up) line occupies when written.
int16_t DisplayLength(const char* line);
// Returns when Enter is pressed; F1 opens help, Ctrl+X leaves setup.
void WaitForEnter();
