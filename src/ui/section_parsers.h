// The section parsers of the screen and menu language, called by the section
// dispatcher with the reader just after the section name; each reads up to,
// not including, the '[' of the next header (or to the end of the file).
#pragma once

struct Screen;
struct Menu;

// A new Screen from a [screen NAME] body; script errors end the program.
Screen* ParseScreenSection();
// Fills NumberedColors from the [color] body.
void ParseColorSection();
// A new Menu from a [menu NAME] body.
Menu* ParseMenuSection();
