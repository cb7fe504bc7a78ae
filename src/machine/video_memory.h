// The text memory of the display: the 80x25 cells of the visible page, and
// the colour memory at B800h around it as the adapter probes see it (the
// visible page is its first 4000 bytes).
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace machine::internal {

// 32 KB of cells; the visible page is the first 2000.
constexpr unsigned kTextMemoryCells = 16384;
constexpr unsigned kVisibleCells = 80 * 25;

Cell* TextMemory();
// Blanks all of it (spaces in attribute 07h).
void ClearTextMemory();

// A byte of the colour memory at B800h:offset as the current adapter has it:
// 16 KB memory repeats every 16 KB, and an adapter without colour memory
// reads 0FFh and ignores writes.
uint8_t ReadColourMemory(uint16_t offset);
void WriteColourMemory(uint16_t offset, uint8_t value);

}  // namespace machine::internal
