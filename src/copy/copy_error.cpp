// The copy error dialog (see copy_error.h).
#include "copy/copy_error.h"

#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "driver/setup_paths.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"

namespace {

// One entry per CopyErrorKind; CopyError checks kind against this count before it indexes the
// table.
constexpr int kErrorKindCount = 7;

struct ErrorScreen {
    const char* screen;
    bool sourceDrive;  // DRIVE shows SourcePath's drive, else DestPath's
};

// Rows stand in CopyErrorKind order because kind itself is the index, so a row moved alone would
// show the wrong screen.
constexpr ErrorScreen kErrorScreens[kErrorKindCount] = {
    {"READERR", true},       {"WRITEERR", false},    {"CREATEERR", false},    {"RENAMEERR", false},
    {"CREATEDIRERR", false}, {"READONLYERR", false}, {"TIMESTAMPERR", false},
};

constexpr int16_t kPositionQuitIfVital = 1;
constexpr int16_t kPositionQuit = 2;

}  // namespace

int16_t CopyError(int16_t kind, bool nonVital) {
    bool known = kind >= 0 && kind < kErrorKindCount;
    bool source = known ? kErrorScreens[kind].sourceDrive : true;
    return CopyErrorOnDrive(kind, nonVital, (source ? SourcePath : DestPath)[0]);
}

int16_t CopyErrorOnDrive(int16_t kind, bool nonVital, char driveLetter) {
    // An unknown kind is a read error: the caller's mistake shows a dialog
    // rather than reading past the table.
    if (kind < 0 || kind >= kErrorKindCount)
        kind = kCopyErrorRead;
    const ErrorScreen& entry = kErrorScreens[kind];
    const char drive[3] = {driveLetter, ':', '\0'};
    SetVariable("DRIVE", drive);

    Screen* screen = static_cast<Screen*>(RequireSymbol(entry.screen, kSymbolScreen));
    ShowScreen(screen);

    const char* menuName = nullptr;
    if (kind == kCopyErrorReadOnly) {
        menuName = "READONLYERRM";
    } else if (kind == kCopyErrorTimeStamp) {
        menuName = "TIMESTAMPM";
    } else if (nonVital) {
        ShowScreen(static_cast<Screen*>(RequireSymbol("NONVITAL", kSymbolScreen)));
        menuName = "RETRYORIGNORE";
    } else {
        menuName = "RETRY";
    }
    const Menu* menu = static_cast<const Menu*>(RequireSymbol(menuName, kSymbolMenu));

    int16_t defaultIndex = 0;
    const char** texts = MenuItemTexts(menu, &defaultIndex);
    int16_t position = RunChoiceList(texts, defaultIndex, screen->inputColumn, screen->inputRow,
                                     screen->inputWidth, screen->inputHeight);
    dos::NearFree(texts);

    InitScreen();
    bool fileKind = kind <= kCopyErrorCreateDir;
    if ((fileKind && !nonVital && position == kPositionQuitIfVital) || position == kPositionQuit)
        FinishSetup();
    return position;
}
