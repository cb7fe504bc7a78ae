// Keys, break and critical errors. Owns the shared key-code variables, the
// saved critical-error vector, CriticalErrorSeen and the handler's
// reset-in-progress flag.
#include "console/keyboard.h"

#include <cstdint>

#include "machine/dos_drives.h"
#include "machine/dos_keyboard.h"
#include "machine/dos_process.h"
#include "machine/video_bios.h"

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kFlagSet = 0xFF;
constexpr uint8_t kDiskErrorBit = 0x80;  // bit 7 of AH clear: a disk error

struct CriticalErrorState {
    dos::CriticalErrorHandler savedVector;  // null: DOS's own
    uint8_t installed;
    uint8_t resetInProgress;  // 0xFF while the handler's own disk reset runs
};

struct KeyboardState {
    uint16_t helpKey;
    uint16_t exitKey;
    uint16_t escKey;
    uint8_t criticalErrorSeen;
    CriticalErrorState critical;
};

constexpr KeyboardState kKeyboardInitial = {0x3B00, 0x0018, 0x001B, 0, {nullptr, 0, 0}};
KeyboardState keyboard = kKeyboardInitial;
CriticalErrorState& criticalState = keyboard.critical;

}  // namespace

const uint16_t& HelpKey = keyboard.helpKey;
const uint16_t& ExitKey = keyboard.exitKey;
const uint16_t& EscKey = keyboard.escKey;
const uint8_t& CriticalErrorSeen = keyboard.criticalErrorSeen;

void ResetKeyboardState() {
    keyboard = kKeyboardInitial;
}

uint16_t ReadKey() {
    uint8_t c = dos::DosReadCharRaw();
    if (c != 0)
        return c;
    // A key without a character: its scan code follows the 0.
    return static_cast<uint16_t>(dos::DosReadCharRaw() << 8);
}

uint16_t UpcaseKey(uint16_t key) {
    if ((key & 0x00FF) == 0 && (key & 0xFF00) != 0)
        return key;
    uint16_t c = key & 0x00FF;
    if (c >= 'a' && c <= 'z')
        c = static_cast<uint16_t>(c - ('a' - 'A'));
    return c;
}

void DrainKeys() {
    // An extended key waits as two bytes; each is read and dropped.
    while (dos::DosInputReady()) dos::DosReadChar();
}

void RejectKey() {
    bios::VideoTeletype(kBell, 0, 7);
    DrainKeys();
}

int CriticalErrorHandler(const dos::CriticalErrorInfo& info) {
    keyboard.criticalErrorSeen = kFlagSet;
    // A second error raised by the reset below is ignored.
    if (criticalState.resetInProgress)
        return dos::kCriticalIgnore;
    if ((info.ah & kDiskErrorBit) == 0) {
        criticalState.resetInProgress = kFlagSet;
        dos::DosDiskReset();
        criticalState.resetInProgress = 0;
    }
    // The interrupted call fails as an ordinary failed call; DOS asks nothing.
    return dos::kCriticalFail;
}

void InstallCriticalErrorHandler() {
    // Installing twice must not save the handler itself as the old vector.
    dos::CriticalErrorHandler current = dos::DosGetCriticalErrorVector();
    if (current != CriticalErrorHandler)
        criticalState.savedVector = current;
    criticalState.installed = 1;
    dos::DosSetCriticalErrorVector(CriticalErrorHandler);
}

void RestoreCriticalErrorHandler() {
    if (!criticalState.installed)
        return;
    dos::DosSetCriticalErrorVector(criticalState.savedVector);
    criticalState.installed = 0;
}

void IgnoreBreak() {
    dos::DosSetBreakIgnored(true);
}

void DefaultBreak() {
    dos::DosSetBreakIgnored(false);
}

void ClearCriticalErrorSeen() {
    keyboard.criticalErrorSeen = 0;
}
