// The one selection dialog of the installer: a framed, scrolling list drawn
// in a screen's input box, moved with the cursor keys and by the first letter
// of an item, confirmed with Enter. Owns nothing beyond one call.
#pragma once

#include <cstdint>

// At most this many characters of an item text are shown.
constexpr int kListLineMax = 80;

// Runs the list box over texts (ended by the first null or empty string) and
// returns the chosen position; 0 at once, drawing nothing, for an empty list.
// column, row, width and height give the frame, borders included; the frame
// is never taller than the items need. Near the right or bottom edge every
// item row on the screen is kept and the borders past it are left out. Width
// 0, or no item row with a cell of text on the screen, ends the program with
// exit code 40. An initialIndex at or past the end opens on the last item.
// F1 opens help, Ctrl+X leaves setup.
int16_t RunListBox(const char* const* texts, int16_t initialIndex, int16_t column, int16_t row,
                   int16_t width, int16_t height);

// Writes the text at the cursor cut to textWidth columns: a longer text keeps
// its first textWidth - 3 characters and ends in "...". Marked-up codes take
// effect and count as stored characters.
void FormatListLine(const char* text, int16_t textWidth);
