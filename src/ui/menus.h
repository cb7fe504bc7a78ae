// Running menus: a screen's attached menu in its input box, any array of
// texts as a choice list, and the item texts and positions of a Menu.
#pragma once

#include <cstdint>

struct Menu;
struct Screen;

// A new array of the menu's item texts followed by a null, and the menu's
// default position through defaultIndex (may be null). The caller frees the
// array with dos::NearFree. No memory ends the program (exit code 20).
const char** MenuItemTexts(const Menu* menu, int16_t* defaultIndex);

// The position of the first item whose value is value, or 0 when none is.
int16_t MenuIndexOfValue(const Menu* menu, int16_t value);

// Runs the screen's menu in the screen's input box and returns the chosen
// item's value. presetValue -1 opens on the menu's default item, any other
// value on the first item with that value (the first item when none has it).
// A screen without a menu ends the program as one without an input box does.
int16_t RunScreenMenu(const Screen* screen, int16_t presetValue);

// The list box over texts in a screen's input box; returns the position.
int16_t RunChoiceList(const char* const* texts, int16_t initialIndex, int16_t column, int16_t row,
                      int16_t width, int16_t height);
