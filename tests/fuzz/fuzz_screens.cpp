// Fuzz target: screen and colour sections on any bytes, then every screen
// the script defines drawn as a dialog and as a help page, and help opened
// over them with a few keys. Each input is written as SETUP.INF on a drive of
// a fresh machine and run inside it, so that the end of the process through a
// fatal error is caught.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "driver/setup_main.h"
#include "inf/fatal.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "platform/dos_process.h"
#include "platform/headless_frontend.h"
#include "platform/machine.h"
#include "ui/entry_field.h"
#include "ui/help_frame.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"

namespace {

std::string& DriveDir() {
    static std::string dir = [] {
        std::string base =
            (std::filesystem::temp_directory_path() / "fuzz_screens_XXXXXX").string();
        char* made = mkdtemp(base.data());
        if (made == nullptr)
            std::abort();
        return std::string(made);
    }();
    return dir;
}

void Entry() {
    SetAllForegrounds(7);
    SetAllBackgrounds(1);
    ColorSlots[kSlotEntry] = ColorPair{0, 7};
    InitScreen();
    LoadSetupInf();
    for (int i = 0; i < ScreenCount; i++) {
        Screen* screen = Screens[i];
        ShowScreen(screen);
        DrawScreen(screen, 10, 5, true, true);
        for (const ScreenItem* item = screen->items; item != nullptr; item = item->next) {
            if (item->kind == kItemText || item->kind == kItemTextCentred) {
                for (char** line = static_cast<char**>(item->data); *line != nullptr; ++line)
                    DisplayLength(*line);
            }
        }
    }
    // Help over whatever is on display, when the script has a frame.
    int kind = -1;
    if (FindSymbol("HELPFRAME", &kind) != nullptr && kind == kSymbolScreen)
        ShowHelp();
    // The first screen with a menu runs it in its input box, whatever its
    // geometry; then the first with an input box edits a path in it.
    for (int i = 0; i < ScreenCount; i++) {
        Screen* screen = Screens[i];
        if (screen != nullptr && screen->menu != nullptr) {
            ShowScreen(screen);
            RunScreenMenu(screen, -1);
            break;
        }
    }
    for (int i = 0; i < ScreenCount; i++) {
        Screen* screen = Screens[i];
        if (screen != nullptr && screen->inputWidth != 0) {
            ShowScreen(screen);
            char path[kPathBufferSize] = "C:\\";
            EditPathField(path, path, sizeof path, kPathBufferSize, 0, screen->inputColumn,
                          screen->inputRow, screen->inputWidth);
            break;
        }
    }
    dos::DosExit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = DriveDir();
    {
        std::ofstream out(dir + "/SETUP.INF", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.kind = machine::DriveKind::kFixed;
    c.disks = {dir};
    config.drives.push_back(c);
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    std::string error;
    if (!machine::Boot(config, &error))
        std::abort();
    ResetProgramData();
    // Help pages browsed, help on help, and out; a list box moved through
    // and chosen from; a path typed, edited and confirmed; then the script ends.
    machine::SetFrontend(machine::MakeHeadlessFrontend(
        "END HOME RIGHT F1 LEFT ESC ESC DOWN PGDN END UP PGUP \"r\" ENTER "
        "\"lumen\\\\sub\" HOME DEL END LEFT BKSP ENTER",
        &error));
    machine::Run(Entry);
    return 0;
}
