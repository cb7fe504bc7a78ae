// BIOS attribute to terminal colour.
#include "frontends/colour_map.h"

namespace colour_map {
namespace {

// BIOS: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey.
// Terminal: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

int TerminalColourOf(int biosColour) {
    return kTerminalColour[biosColour & 7];
}

TerminalColour MapAttribute(uint8_t attribute, int terminalColours) {
    int fore = attribute & 7;
    int back = (attribute >> 4) & 7;
    bool bright = (attribute & 0x08) != 0;
    TerminalColour out{};
    out.blink = (attribute & 0x80) != 0;
    if (terminalColours <= 0) {
        // Monochrome: light on dark stays normal, dark on light is reversed.
        out.foreground = -1;
        out.background = -1;
        out.bold = bright;
        out.reverse = back > fore;
        return out;
    }
    out.background = kTerminalColour[back];
    out.foreground = kTerminalColour[fore];
    if (bright) {
        if (terminalColours >= 16) {
            out.foreground += 8;
        } else {
            out.bold = true;
        }
    }
    return out;
}

}  // namespace colour_map
