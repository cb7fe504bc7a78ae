// The video mode found at start (see video_mode.h).
#include "driver/video_mode.h"

#include <cstdint>

#include "platform/video_bios.h"

namespace {
uint8_t SavedVideoMode = 3;
}  // namespace

void SaveVideoMode() {
    uint8_t columns = 0;
    uint8_t page = 0;
    SavedVideoMode = bios::VideoGetMode(&columns, &page);
}

void RestoreVideoMode() {
    bios::VideoSetMode(SavedVideoMode);
}
