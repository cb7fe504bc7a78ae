// The low-level probes of video adapter detection: I/O ports, ROM and adapter
// memory, and the BIOS probe calls. The machine answers them from its adapter
// profile (VGA colour by default).
#pragma once

#include <cstdint>

namespace bios {

struct Registers {
    uint16_t ax, bx, cx, dx;
    uint16_t si, di, es;
    bool carry;
};

// INT 10h probe functions (12h, 1Ah, 30h, 6Fh, BFh, F0h, FFh, and 0Fh);
// an unknown function leaves the registers as they were.
void Int10(Registers& regs);
// INT 15h functions 06h and 41h.
void Int15(Registers& regs);

uint8_t PortInByte(uint16_t port);
uint16_t PortInWord(uint16_t port);
void PortOutByte(uint16_t port, uint8_t value);
void PortOutWord(uint16_t port, uint16_t value);

// Far memory in the ROM areas (C000h, F000h) and the colour text memory
// (B800h); other addresses read as 0xFF and ignore writes.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

}  // namespace bios
