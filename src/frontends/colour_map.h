// BIOS text attributes as terminal colours. The BIOS orders the bits of a
// colour number blue, green, red; terminal colours order them red, green,
// blue, so the mapping is a table. Bits 0-3 are the foreground (bit 3
// bright), bits 4-6 the background, bit 7 blink.
#pragma once

#include <cstdint>

namespace colour_map {

struct TerminalColour {
    int foreground;  // terminal colour number, -1 for the terminal's default
    int background;  // 0 to 7, -1 for the terminal's default
    bool bold;       // a bright foreground on a terminal with only 8 colours
    bool blink;
    bool reverse;  // a terminal without colour: the background is the lighter
};

// The terminal colour number (0 to 7) of a BIOS colour number 0 to 7.
int TerminalColourOf(int biosColour);

// terminalColours: how many colours the terminal has (0 or less: none).
// With 16 or more a bright foreground is colour 8 to 15; with 8 it is the
// plain colour in bold.
TerminalColour MapAttribute(uint8_t attribute, int terminalColours);

}  // namespace colour_map
