// cvplatform-pattern: a small DOS program of the platform's own for checking
// a real terminal. It draws a known pattern of characters and attributes
// through the video BIOS services (boxes of single and double lines, the
// sixteen colours) and then shows the DOS key code of every key it reads,
// until Ctrl+X is pressed twice in a row. F2 writes 1000 more bytes to
// C:\PATTERN.LOG, which stays open (for the status line's progress). Takes
// the launcher's options.
#include <cstdio>
#include <cstring>

#include "machine/dos_files.h"
#include "machine/dos_keyboard.h"
#include "machine/dos_process.h"
#include "launcher/launcher.h"
#include "machine/video_bios.h"

namespace {

constexpr uint8_t kBoxAttribute = 0x1F;  // bright white on blue
constexpr uint16_t kCtrlX = 0x0018;
constexpr uint16_t kF2 = 0x3C00;
constexpr int kKeyRow = 20;
constexpr int kHistoryRow = 22;
constexpr int kHistoryKeys = 10;

void WriteAt(int row, int column, const char* text, uint8_t attribute) {
    for (int i = 0; text[i] != '\0' && column + i < bios::kScreenColumns; ++i) {
        bios::VideoSetCursorPosition(0, static_cast<uint8_t>(row),
                                     static_cast<uint8_t>(column + i));
        bios::VideoWriteCharAttr(0, static_cast<uint8_t>(text[i]), attribute, 1);
    }
}

void PutChar(int row, int column, uint8_t character, uint8_t attribute, uint16_t count = 1) {
    bios::VideoSetCursorPosition(0, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    bios::VideoWriteCharAttr(0, character, attribute, count);
}

// A frame with the six characters: horizontal, vertical and four corners.
void Frame(int top, int left, int bottom, int right, const uint8_t (&c)[6]) {
    PutChar(top, left + 1, c[0], kBoxAttribute, static_cast<uint16_t>(right - left - 1));
    PutChar(bottom, left + 1, c[0], kBoxAttribute, static_cast<uint16_t>(right - left - 1));
    for (int row = top + 1; row < bottom; ++row) {
        PutChar(row, left, c[1], kBoxAttribute);
        PutChar(row, right, c[1], kBoxAttribute);
    }
    PutChar(top, left, c[2], kBoxAttribute);
    PutChar(top, right, c[3], kBoxAttribute);
    PutChar(bottom, left, c[4], kBoxAttribute);
    PutChar(bottom, right, c[5], kBoxAttribute);
}

void DrawPattern() {
    bios::VideoSetMode(3);
    bios::VideoSetCursorShape(0x2000);
    bios::VideoScrollUp(0, 0x17, 0, 0, 24, 79);
    static const uint8_t kSingle[6] = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9};
    static const uint8_t kDouble[6] = {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC};
    Frame(1, 2, 7, 37, kSingle);
    Frame(1, 41, 7, 77, kDouble);
    WriteAt(3, 5, "PATTERN single box", kBoxAttribute);
    WriteAt(3, 44, "PATTERN double box", kBoxAttribute);
    WriteAt(5, 5, "shades \xB0\xB1\xB2\xDB and arrows \x18\x19\x1A\x1B", kBoxAttribute);
    // The sixteen foregrounds on black, then the eight backgrounds.
    for (int colour = 0; colour < 16; ++colour) {
        PutChar(9, 4 + colour * 2, static_cast<uint8_t>('0' + colour % 10),
                static_cast<uint8_t>(colour == 0 ? 0x70 : colour), 2);
    }
    for (int colour = 0; colour < 8; ++colour) {
        PutChar(10, 4 + colour * 4, ' ', static_cast<uint8_t>(colour << 4 | 0x0F), 4);
    }
    WriteAt(12, 4, "Press keys; each DOS key code read is shown below.", 0x17);
    WriteAt(13, 4, "Ctrl+X twice in a row ends the program.", 0x17);
    // Teletype output, which scrolls nothing here but moves the cursor.
    bios::VideoSetCursorPosition(0, 15, 4);
    for (const char* p = "teletype line"; *p; ++p) {
        bios::VideoTeletype(static_cast<uint8_t>(*p), 0, 7);
    }
}

uint16_t ReadKeyCode() {
    uint8_t first = dos::DosReadCharRaw();
    if (first != 0) {
        return first;
    }
    return static_cast<uint16_t>(dos::DosReadCharRaw() << 8);
}

void PatternProgram() {
    DrawPattern();
    char line[81];
    uint16_t history[kHistoryKeys] = {};
    int count = 0;
    uint16_t previous = 0;
    int log = -1;
    while (true) {
        uint16_t key = ReadKeyCode();
        ++count;
        std::snprintf(line, sizeof line, "key #%d 0x%04X", count, key);
        bios::VideoScrollUp(0, 0x17, kKeyRow, 0, kKeyRow, 79);
        WriteAt(kKeyRow, 4, line, 0x1E);
        for (int i = kHistoryKeys - 1; i > 0; --i) {
            history[i] = history[i - 1];
        }
        history[0] = key;
        char row[81] = "";
        size_t used = 0;
        for (int i = 0; i < kHistoryKeys && i < count; ++i) {
            used += static_cast<size_t>(
                std::snprintf(row + used, sizeof row - used, "%04X ", history[i]));
        }
        bios::VideoScrollUp(0, 0x17, kHistoryRow, 0, kHistoryRow, 79);
        WriteAt(kHistoryRow, 4, row, 0x17);
        if (key == kCtrlX && previous == kCtrlX) {
            dos::DosExit(0);
        }
        if (key == kF2) {
            if (log < 0) {
                log = dos::DosCreate("C:\\PATTERN.LOG", 0);
            }
            char block[1000];
            std::memset(block, 'x', sizeof block);
            if (log >= 0) {
                // The log only feeds the status line's progress; a failed
                // write shows there as no progress.
                (void)dos::DosWrite(log, block, sizeof block);
            }
        }
        previous = key;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Without a --drive the machine still needs a drive to start in.
    static char defaultDrive[] = "--drive=C:=.";
    static char defaultStart[] = "--start=C:\\PATTERN.EXE";
    char* args[64];
    int count = 0;
    bool hasDrive = false;
    for (int i = 0; i < argc && count < 62; ++i) {
        if (std::strncmp(argv[i], "--drive", 7) == 0) {
            hasDrive = true;
        }
        args[count++] = argv[i];
    }
    if (!hasDrive) {
        args[count++] = defaultDrive;
        args[count++] = defaultStart;
    }
    return launcher::RunLauncher(count, args, PatternProgram);
}
