// The cells of text memory.
#include "machine/video_memory.h"

#include <cstring>

#include "machine/adapter_profiles.h"

namespace machine::internal {
namespace {

Cell g_cells[kTextMemoryCells];

// The cell index a B800h offset reaches, or -1 without colour memory there.
long CellIndex(uint16_t offset, bool* attribute) {
    unsigned bytes = CurrentAdapterProfile().colourMemoryBytes;
    if (bytes == 0) {
        return -1;
    }
    unsigned address = offset % bytes;
    *attribute = (address & 1) != 0;
    return static_cast<long>(address / 2);
}

}  // namespace

Cell* TextMemory() {
    return g_cells;
}

void ClearTextMemory() {
    // Every boot clears all of text memory: one copy of a blank image, made
    // once, rather than a loop over the cells.
    static const struct BlankImage {
        Cell cells[kTextMemoryCells];
        BlankImage() {
            for (Cell& cell : cells) cell = Cell{0x20, 0x07};
        }
    } blank;
    std::memcpy(g_cells, blank.cells, sizeof g_cells);
}

uint8_t ReadColourMemory(uint16_t offset) {
    bool attribute = false;
    long index = CellIndex(offset, &attribute);
    if (index < 0) {
        return 0xFF;
    }
    return attribute ? g_cells[index].attribute : g_cells[index].character;
}

void WriteColourMemory(uint16_t offset, uint8_t value) {
    bool attribute = false;
    long index = CellIndex(offset, &attribute);
    if (index < 0) {
        return;
    }
    if (attribute) {
        g_cells[index].attribute = value;
    } else {
        g_cells[index].character = value;
    }
}

}  // namespace machine::internal
