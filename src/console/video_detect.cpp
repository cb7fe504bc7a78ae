// Video adapter detection: the adapter probes in their fixed order, and the
// reduction of the answer to MonoDisplay. The first probe that recognises
// the hardware decides; the later ones are not run.
#include "console/video_detect.h"

#include <cstdint>

#include "console/text_output.h"
#include "machine/adapter_probes.h"

namespace {

constexpr int kStatusSamples = 100;   // Hercules identification reads
constexpr int kStatusMajority = 50;   // more than this many must match
constexpr int kRetraceReads = 65535;  // reads for a toggling retrace bit
constexpr int k8514SettleReads = 4;   // "a few instruction times"
constexpr uint16_t kMonoStatusPort = 0x3BA;

uint8_t Low(uint16_t word) {
    return static_cast<uint8_t>(word & 0xFF);
}
uint8_t High(uint16_t word) {
    return static_cast<uint8_t>(word >> 8);
}

// Each probe starts from a value-initialised register set and fills in just what its call depends
// on, so no value left by an earlier probe can pass for an answer.
bios::Registers Clear() {
    bios::Registers regs = {};
    return regs;
}

// Writes a pattern to a port and reads it back; a port that does not hold the word ends the probe.
// Bit 6 of a second port must then be clear.
bool Probe8514() {
    bios::PortOutWord(0x92E8, 0x5555);
    // Give the adapter time to latch the value; the reads have no effect.
    for (int i = 0; i < k8514SettleReads; ++i) bios::PortInByte(0x80);
    if (bios::PortInWord(0x92E8) != 0x5555)
        return false;
    return (bios::PortInWord(0x42E8) & 0x40) == 0;
}

// BL goes in as 0x10, and a BIOS that knows this call overwrites it. Finding 0x10 still there
// means nobody answered.
bool ProbeEga() {
    bios::Registers regs = Clear();
    regs.ax = 0x1200;
    regs.bx = 0x0010;
    bios::Int10(regs);
    return Low(regs.bx) != 0x10;
}

bool ProbeInt10Function6F() {
    bios::Registers regs = Clear();
    regs.ax = 0x6F00;
    regs.bx = 0;
    bios::Int10(regs);
    if (regs.bx != 0x4850)
        return false;
    // AX is reloaded because the first call may have changed it. An answer of 0x0041 passes, while
    // 0x1041 fails on bit 4 of AH.
    regs.ax = 0x6F01;
    bios::Int10(regs);
    return Low(regs.ax) == 0x41 && (High(regs.ax) & 0x10) == 0;
}

// More than half of the samples of port 3BAh carry the identification bits.
bool ProbeStatusBits(uint8_t mask, uint8_t value) {
    // Sampling keeps a stray read from deciding: 51 matches out of 100 pass, 50 do not.
    int matches = 0;
    for (int i = 0; i < kStatusSamples; ++i) {
        if ((bios::PortInByte(kMonoStatusPort) & mask) == value)
            ++matches;
    }
    return matches > kStatusMajority;
}

// Returns at the first change of bit 7, so the full count of reads is spent only when the bit
// stands still.
bool ProbeRetraceToggle() {
    uint8_t first = bios::PortInByte(kMonoStatusPort) & 0x80;
    for (int i = 0; i < kRetraceReads; ++i) {
        if ((bios::PortInByte(kMonoStatusPort) & 0x80) != first)
            return true;
    }
    return false;
}

bool ProbeInt10FunctionF0() {
    bios::Registers regs = Clear();
    regs.ax = 0xF000;
    regs.bx = 0;
    bios::Int10(regs);
    return regs.bx == 0x4F4B;
}

bool ProbeRomSignatureOL() {
    static const uint16_t offsets[] = {0xC04A, 0xC050, 0xE017, 0xC04C};
    for (uint16_t offset : offsets) {
        // Words are stored low byte first, so 0x4C4F matches the bytes 'O', 'L' in that order. The
        // other ROM signature words read the same way.
        if (bios::PeekWord(0xF000, offset) == 0x4C4F)
            return true;
    }
    return false;
}

bool ProbeInt15Function06() {
    bios::Registers regs = Clear();
    regs.ax = 0x0600;
    regs.bx = 0;
    // Carry goes in set, so a handler that returns without touching it counts as a failure.
    regs.carry = true;
    bios::Int15(regs);
    return !regs.carry && regs.bx != 0;
}

bool ProbeRomFFF5() {
    // The ROM byte is checked first, so the video call is made only on a machine that has it.
    if (bios::PeekByte(0xF000, 0xFFF5) != 0x50)
        return false;
    bios::Registers regs = Clear();
    regs.ax = 0xFF00;
    bios::Int10(regs);
    uint8_t ah = High(regs.ax);
    return ah != 0x03 && ah != 0x07;
}

bool ProbeRomSignatureWYSE() {
    return bios::PeekWord(0xF000, 0xE003) == 0x5957 && bios::PeekWord(0xF000, 0xE005) == 0x4553;
}

bool ProbeRomSignatureT3T2() {
    uint16_t word = bios::PeekWord(0xF000, 0xE000);
    return word == 0x3354 || word == 0x3254;
}

bool ProbeRomSignatureCOMPAQ() {
    if (bios::PeekWord(0xF000, 0xFFEA) != 0x4F43 || bios::PeekWord(0xF000, 0xFFEC) != 0x504D ||
        bios::PeekWord(0xF000, 0xFFEE) != 0x5141) {
        return false;
    }
    bios::Registers regs = Clear();
    regs.ax = 0xBF03;
    regs.bx = 0;
    bios::Int10(regs);
    // BH selects which half of DX counts: with DX = 0x0401, a non-zero BH gives 4 and a match, a
    // zero BH gives 1 and none.
    uint8_t display = High(regs.bx) != 0 ? High(regs.dx) : Low(regs.dx);
    return display == 4;
}

bool ProbeInt10Function30() {
    bios::Registers regs = Clear();
    regs.ax = 0x3000;
    regs.cx = 0;
    regs.dx = 0;
    bios::Int10(regs);
    // CX and DX went in as zero; if both are still zero there is no table to read.
    if (regs.cx == 0 && regs.dx == 0)
        return false;
    // CX:DX points at the adapter's table.
    uint8_t kind = bios::PeekByte(regs.cx, static_cast<uint16_t>(regs.dx + 2));
    uint8_t flags = bios::PeekByte(regs.cx, static_cast<uint16_t>(regs.dx + 6));
    if (kind == 2 && (flags & 0x40) != 0)
        return true;
    if (kind != 0 && kind != 2)
        return false;
    // Reached for kind 0, or kind 2 with flag bit 6 clear. Either port condition is enough, and
    // the second port is read only when the first fails.
    return (bios::PortInByte(0x188) & 0x04) != 0 || (bios::PortInByte(0x197) & 0x08) == 0;
}

bool ProbeInt15Function41() {
    bios::Registers regs = Clear();
    regs.ax = 0x4100;
    regs.bx = 0;
    regs.carry = true;
    bios::Int15(regs);
    return !regs.carry;
}

bool ProbeMonoTextMode() {
    bios::Registers regs = Clear();
    regs.ax = 0x0F00;
    bios::Int10(regs);
    // Function 0Fh returns the current video mode in AL, and mode 7 is monochrome text.
    return Low(regs.ax) == 7;
}

// Colour text memory of only 16 KB wraps: the second word lands on the first.
// Both words stay where they were written, outside the visible page.
bool ProbeCgaWrap() {
    // The two offsets are 0x4000 bytes (16 KB) apart. The upper one must be written first: with
    // wrapping the second write replaces it and 0x5678 reads back, while with separate cells
    // 0x1234 remains.
    bios::PokeWord(0xB800, 0x7FFE, 0x1234);
    bios::PokeWord(0xB800, 0x3FFE, 0x5678);
    return bios::PeekWord(0xB800, 0x7FFE) == 0x5678;
}

}  // namespace

// The order is part of the result, since a later test can also match hardware an earlier one
// recognises. The probe that writes to display memory comes last.
VideoClass ProbeVideoAdapter() {
    if (Probe8514())
        return kVideo8514;
    {
        bios::Registers regs = Clear();
        regs.ax = 0x1A00;
        bios::Int10(regs);
        // AL comes back as 0x1A only when the BIOS supports this call. An active display code
        // other than the four tested falls through to the remaining probes.
        if (Low(regs.ax) == 0x1A) {
            uint8_t active = Low(regs.bx);
            if (active == 0x07 || active == 0x08)
                return kVideoVga;
            if (active == 0x0B || active == 0x0C)
                return kVideoMcga;
        }
    }
    if (ProbeEga())
        return kVideoEga;
    if (bios::PeekByte(0xF000, 0xC000) == 0x21)
        return kVideoRomC000;
    if (bios::PeekWord(0xC000, 0x0030) == 0x5445)
        return kVideoRomSignatureET;
    if (ProbeInt10Function6F())
        return kVideoInt10Function6F;
    // Must precede the next test: a status with 0x50 under mask 0x70 also gives 0x10 under mask
    // 0x30, so the looser test would claim this adapter too.
    if (ProbeStatusBits(0x70, 0x50))
        return kVideoHerculesInColor;
    if (ProbeStatusBits(0x30, 0x10))
        return kVideoHerculesPlus;
    if (ProbeRetraceToggle())
        return kVideoHercules;
    if (ProbeInt10FunctionF0())
        return kVideoInt10FunctionF0;
    if (ProbeRomSignatureOL())
        return kVideoRomSignatureOL;
    if (ProbeInt15Function06())
        return kVideoInt15Function06;
    if (ProbeRomFFF5())
        return kVideoRomFFF5;
    if (ProbeRomSignatureWYSE())
        return kVideoRomSignatureWYSE;
    if (ProbeRomSignatureT3T2())
        return kVideoRomSignatureT3T2;
    if (ProbeRomSignatureCOMPAQ())
        return kVideoRomSignatureCOMPAQ;
    if (ProbeInt10Function30())
        return kVideoInt10Function30;
    if (ProbeInt15Function41())
        return kVideoInt15Function41;
    if (ProbeMonoTextMode())
        return kVideoMonoText;
    if (ProbeCgaWrap())
        return kVideoCga;
    return kVideoNone;
}

void DetectVideo() {
    // Only the flag changes here. CurrentAttribute keeps its value until the colour routines next
    // build it, so run this before colours are applied.
    SetMonoDisplay(1);
    switch (ProbeVideoAdapter()) {
        case kVideoNone:
        case kVideoMonoText:
        case 4:
        case 5:
        case 6:
        case kVideoMcga:
            break;  // the monochrome attribute mapping stays
        // A class not listed above gets unmapped colour attributes, so a new adapter class that
        // needs the monochrome mapping must be added to the cases.
        default:
            SetMonoDisplay(0);
            break;
    }
}
