// The parser of the screen and colour language: [screen NAME] bodies into
// Screen records with their display lists, and the [color] section into the
// console's NumberedColors. Reads the script only through the reader's
// token functions; every fault ends the program through the fatal routines.
#pragma once

#include <cstdint>

struct Screen;

// The section parsers are called by the section dispatcher with the reader
// just after the section name; each reads up to, not including, the '[' of
// the next header (or to the end of the file).
// A new Screen from a [screen NAME] body; script errors end the program.
Screen* ParseScreenSection();
// Fills NumberedColors from the [color] body.
void ParseColorSection();

// One colour pair as the script writes it: a foreground word with an optional "high"/"hi",
// then, after a comma, an optional background. The background is 0xFF when
// absent; a missing one when secondRequired is a script error.
void ParseColorSpec(uint8_t* foreground, uint8_t* background, bool secondRequired,
                    bool highAllowedOnSecond);
// 0 to 7 for the eight colour names (any case), 0xFF for anything else.
uint8_t ColorNumber(const char* name);
// One text block: lines up to one that starts with '[' or '{' or the end of
// the file. Returns the new null-ended array of lines and their count.
char** ReadScreenText(int* lineCount);
// The index in FixedScreenNames of name (any case), -1 when it is none.
int FixedScreenIndex(const char* name);
// Forgets the section being read, as at program load.
void ResetScreenParser();
