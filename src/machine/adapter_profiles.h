// The display adapters the machine can pretend to have: for each, what the
// probes of video detection find (BIOS calls, the Hercules status port, the
// colour memory at B800h) and the mode the machine starts in.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace machine::internal {

struct AdapterProfile {
    const char* name;
    uint8_t initialMode;         // 3 colour text, 7 monochrome text
    unsigned colourMemoryBytes;  // at B800h: 0 none, 16384 (wraps), 32768
    bool displayCombination;     // answers INT 10h AX=1A00h (VGA, MCGA)
    uint8_t activeDisplay;       // its BL: 07h/08h VGA, 0Bh/0Ch MCGA
    bool egaBios;                // answers INT 10h AH=12h BL=10h
    bool statusPort;             // port 3BAh is decoded (a monochrome card)
    uint8_t statusIdBits;        // bits 4-6 of port 3BAh
    bool retraceToggles;         // bit 7 of port 3BAh follows the vertical retrace
    bool videoRom;               // an option ROM at C000h
    bool adapter8514;            // an 8514/A beside it: 92E8h latches, 42E8h bit 6 clear
};

const AdapterProfile& ProfileFor(Adapter adapter);
// A VGA driving an analog monochrome display (active display 07h).
const AdapterProfile& VgaMonochromeDisplayProfile();
// A VGA with an 8514/A beside it (no --adapter names it).
const AdapterProfile& Vga8514Profile();

// The profile in force; ResetVideo chooses it from the configuration, tests
// may put another in place.
// Putting a profile in place also forgets what was written to its ports.
const AdapterProfile& CurrentAdapterProfile();
void UseAdapterProfile(const AdapterProfile& profile);

// The 8514/A's error term register at 92E8h: what was last written to it,
// FFFFh (the floating bus) before that.
uint16_t Port92E8Latch();
void SetPort92E8Latch(uint16_t value);

}  // namespace machine::internal
