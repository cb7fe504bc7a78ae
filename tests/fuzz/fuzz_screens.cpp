// Fuzz target: screen and colour sections on any bytes, then every screen
// the script defines drawn as a dialog and as a help page, and help opened
// over them with a few keys. Each input is written as SETUP.INF on a drive of
// a fresh machine and run inside it, so that the end of the process through a
// fatal error is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "driver/start_up.h"
#include "frontends/key_script.h"
#include "fuzz_machine.h"
#include "inf/fatal.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "ui/entry_field.h"
#include "ui/help_frame.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"

namespace {

void Entry() {
    StartUp(StartUpStep::kReadScript);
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

namespace {

// Help pages browsed, help on help, and out; a list box moved through and
// chosen from; a path typed, edited and confirmed; then the keys end. The
// key script is parsed once; each input gets the keys afresh.
const std::vector<uint16_t>& RunKeys() {
    static const std::vector<uint16_t> keys = [] {
        std::vector<key_script::Item> items;
        std::string error;
        if (!key_script::ParseKeyScript("END HOME RIGHT F1 LEFT ESC ESC DOWN PGDN END UP PGUP "
                                        "\"r\" ENTER \"lumen\\\\sub\" HOME DEL END LEFT BKSP ENTER",
                                        &items, &error))
            std::abort();
        std::vector<uint16_t> codes;
        for (const key_script::Item& item : items) codes.push_back(item.key);
        return codes;
    }();
    return keys;
}

// Hands the keys over one by one, none typed ahead; -1 once they are used.
class RunKeysFrontend : public machine::Frontend {
  public:
    int WaitKey() override { return next_ < RunKeys().size() ? RunKeys()[next_++] : -1; }
    int PollKey() override { return -1; }

  private:
    size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_machine::BootWithScript(fuzz_machine::ScratchDir("fuzz_screens_XXXXXX"), data, size);
    RunKeysFrontend frontend;
    machine::Run(Entry, &frontend);
    return 0;
}
