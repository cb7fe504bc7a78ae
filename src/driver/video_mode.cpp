// The video mode found at start (see video_mode.h).
#include "driver/video_mode.h"

#include <cstdint>

#include "machine/video_bios.h"

namespace {
// Keeps one mode byte between SaveVideoMode and RestoreVideoMode; restoring without a save sets
// mode 3, and a second save replaces the first.
constexpr uint8_t kSavedVideoModeInitial = 3;
uint8_t SavedVideoMode = kSavedVideoModeInitial;
}  // namespace

void ResetVideoMode() {
    SavedVideoMode = kSavedVideoModeInitial;
}

void SaveVideoMode() {
    uint8_t columns = 0;
    uint8_t page = 0;
    SavedVideoMode = bios::VideoGetMode(&columns, &page);
}

void RestoreVideoMode() {
    bios::VideoSetMode(SavedVideoMode);
}
