// The video BIOS text services on the 80x25 cells of page 0, and what the
// host reads back of the screen. Owns the mode, the cursor and the beep
// count; the cells themselves are the text memory's.
//
// Every service clips: a cursor position is kept inside the screen, writes
// stop at the last cell, a rectangle is cut to the screen and an inverted one
// does nothing, so no service touches memory outside the cell buffer.
#include "machine/video_bios.h"

#include <algorithm>
#include <cstring>

#include "machine/adapter_profiles.h"
#include "machine/cp437.h"
#include "machine/machine_internal.h"
#include "machine/video_memory.h"

namespace {

constexpr int kRows = bios::kScreenRows;
constexpr int kColumns = bios::kScreenColumns;
constexpr uint16_t kColourCursorShape = 0x0607;  // lines 6 to 7 of 8
constexpr uint16_t kMonoCursorShape = 0x0B0C;    // lines 11 to 12 of 14
constexpr uint16_t kCursorHiddenBit = 0x2000;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

struct VideoState {
    uint8_t mode;
    int row;
    int column;
    uint16_t shape;
    int beeps;
};

VideoState g_video = {3, 0, 0, kColourCursorShape, 0};

machine::Cell* Cells() {
    return machine::internal::TextMemory();
}

machine::Cell& CellAt(int row, int column) {
    return Cells()[row * kColumns + column];
}

void Notify() {
    if (machine::Frontend* frontend = machine::internal::CurrentFrontend()) {
        frontend->ScreenChanged();
    }
}

uint16_t DefaultShape(uint8_t mode) {
    return mode == 7 ? kMonoCursorShape : kColourCursorShape;
}

struct Rect {
    int top, left, bottom, right;
};

// The rectangle cut to the screen; false when nothing of it is left.
bool ClipRect(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, Rect* rect) {
    rect->top = top;
    rect->left = left;
    rect->bottom = std::min<int>(bottom, kRows - 1);
    rect->right = std::min<int>(right, kColumns - 1);
    return rect->top <= rect->bottom && rect->left <= rect->right;
}

// Rows are filled and moved as runs of cells: a whole-screen clear is two
// thousand cells, done on every screen the program shows.
void BlankRow(int row, int left, int right, uint8_t attribute) {
    // One blank cell, then the blanks made so far copied after themselves.
    machine::Cell* cells = &CellAt(row, left);
    int count = right - left + 1;
    cells[0] = machine::Cell{kBlank, attribute};
    for (int done = 1; done < count; done *= 2) {
        std::memcpy(cells + done, cells,
                    static_cast<size_t>(std::min(done, count - done)) * sizeof(machine::Cell));
    }
}

void CopyRow(int from, int to, int left, int right) {
    std::memmove(&CellAt(to, left), &CellAt(from, left),
                 static_cast<size_t>(right - left + 1) * sizeof(machine::Cell));
}

// Scrolls by lines (0, or at least the height: blank all). up: rows move
// towards the top.
void Scroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
            uint8_t right) {
    Rect r;
    if (!ClipRect(top, left, bottom, right, &r)) {
        return;
    }
    int height = r.bottom - r.top + 1;
    int n = (lines == 0 || lines >= height) ? height : lines;
    if (up) {
        for (int row = r.top; row + n <= r.bottom; ++row) {
            CopyRow(row + n, row, r.left, r.right);
        }
        for (int row = r.bottom - n + 1; row <= r.bottom; ++row) {
            BlankRow(row, r.left, r.right, attribute);
        }
    } else {
        for (int row = r.bottom; row - n >= r.top; --row) {
            CopyRow(row - n, row, r.left, r.right);
        }
        for (int row = r.top; row < r.top + n; ++row) {
            BlankRow(row, r.left, r.right, attribute);
        }
    }
    Notify();
}

// Teletype's new line at the bottom: the screen scrolls up one line, the new
// line blank in the attribute of the cell under the cursor, as the BIOS does.
void TeletypeLineFeed() {
    if (g_video.row < kRows - 1) {
        ++g_video.row;
        return;
    }
    uint8_t attribute = CellAt(g_video.row, g_video.column).attribute;
    Scroll(true, 1, attribute, 0, 0, kRows - 1, kColumns - 1);
}

}  // namespace

namespace bios {

void VideoSetMode(uint8_t mode) {
    // Bit 7 of the mode asks the BIOS to keep the screen's contents.
    bool keep = (mode & 0x80) != 0;
    g_video.mode = mode & 0x7F;
    g_video.row = 0;
    g_video.column = 0;
    g_video.shape = DefaultShape(g_video.mode);
    if (!keep) {
        machine::internal::ClearTextMemory();
    }
    Notify();
}

void VideoSetCursorShape(uint16_t shape) {
    g_video.shape = shape;
    Notify();
}

void VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    if (page != 0) {
        return;  // only page 0 exists
    }
    g_video.row = std::min<int>(row, kRows - 1);
    g_video.column = std::min<int>(column, kColumns - 1);
    Notify();
}

void VideoGetCursor(uint8_t, uint8_t* row, uint8_t* column, uint16_t* shape) {
    if (row) {
        *row = static_cast<uint8_t>(g_video.row);
    }
    if (column) {
        *column = static_cast<uint8_t>(g_video.column);
    }
    if (shape) {
        *shape = g_video.shape;
    }
}

void VideoSelectPage(uint8_t) {
    // Page 0 is the only page; selecting another changes nothing.
}

void VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right) {
    Scroll(true, lines, attribute, top, left, bottom, right);
}

void VideoScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right) {
    Scroll(false, lines, attribute, top, left, bottom, right);
}

void VideoWriteCharAttr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
    if (page != 0) {
        return;
    }
    unsigned start = static_cast<unsigned>(g_video.row * kColumns + g_video.column);
    unsigned end = std::min<unsigned>(start + count, machine::internal::kVisibleCells);
    for (unsigned i = start; i < end; ++i) {
        Cells()[i] = machine::Cell{character, attribute};
    }
    if (end > start) {
        Notify();
    }
}

void VideoTeletype(uint8_t character, uint8_t, uint8_t) {
    // In text modes teletype keeps each cell's attribute; the colour counts
    // only in graphics modes.
    switch (character) {
        case kBell:
            ++g_video.beeps;
            if (machine::Frontend* frontend = machine::internal::CurrentFrontend()) {
                frontend->Beep();
            }
            return;
        case kBackspace:
            if (g_video.column > 0) {
                --g_video.column;
            }
            break;
        case kCarriageReturn:
            g_video.column = 0;
            break;
        case kLineFeed:
            TeletypeLineFeed();
            break;
        default:
            CellAt(g_video.row, g_video.column).character = character;
            if (++g_video.column >= kColumns) {
                g_video.column = 0;
                TeletypeLineFeed();
            }
            break;
    }
    Notify();
}

uint8_t VideoGetMode(uint8_t* columns, uint8_t* page) {
    if (columns) {
        *columns = kColumns;
    }
    if (page) {
        *page = 0;
    }
    return g_video.mode;
}

}  // namespace bios

namespace machine {

const Cell* ScreenCells() {
    return internal::TextMemory();
}

std::string ScreenText() {
    std::string text;
    const Cell* cells = ScreenCells();
    for (int row = 0; row < kRows; ++row) {
        std::string line;
        for (int column = 0; column < kColumns; ++column) {
            char utf8[4];
            size_t size = cp437::ToUtf8(cells[row * kColumns + column].character, utf8);
            line.append(utf8, size);
        }
        size_t end = line.find_last_not_of(' ');
        line.resize(end == std::string::npos ? 0 : end + 1);
        text += line;
        text += '\n';
    }
    return text;
}

std::string ScreenAttributes() {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    const Cell* cells = ScreenCells();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            uint8_t attribute = cells[row * kColumns + column].attribute;
            if (column > 0) {
                text += ' ';
            }
            text += kHex[attribute >> 4];
            text += kHex[attribute & 15];
        }
        text += '\n';
    }
    return text;
}

CursorState Cursor() {
    return CursorState{g_video.row, g_video.column, (g_video.shape & kCursorHiddenBit) == 0,
                       g_video.shape};
}

uint8_t VideoMode() {
    return g_video.mode;
}

int BeepCount() {
    return g_video.beeps;
}

namespace internal {

void ResetVideo(Adapter adapter) {
    const AdapterProfile& profile = ProfileFor(adapter);
    UseAdapterProfile(profile);
    ClearTextMemory();
    g_video = VideoState{profile.initialMode, 0, 0, DefaultShape(profile.initialMode), 0};
}

}  // namespace internal
}  // namespace machine
