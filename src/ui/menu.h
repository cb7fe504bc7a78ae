// The records a [menu NAME] section is parsed into: the item texts with
// their 16-bit values and the default position. Allocated once while the
// script is read, never freed.
#pragma once

#include <cstdint>

// A menu holds at most this many items; a longer section is a script error.
constexpr int kMaxMenuItems = 24;
// At most this many characters of an item's quoted text are kept.
constexpr int kMenuTextMax = 80;

struct MenuItem {
    const char* text;  // as written between the quotes; may hold ^ codes and %%
    int16_t value;     // the number written after the text, else the position
};

struct Menu {
    MenuItem* menuItems;   // itemCount items, then an end marker ("", -1)
    int16_t defaultIndex;  // position of the item marked *, 0 when none is
    int16_t itemCount;     // end marker not counted
};
