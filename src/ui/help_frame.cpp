// Help frames: finds the help chain of the newest shown screen, browses it
// (and the help-on-help chain of the frame) page by page, and restores the
// display from ScreenHistory when help closes.
#include "ui/help_frame.h"

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "inf/symbols.h"
#include "ui/screen.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"

namespace {

// A chain never holds more pages than there are screens.
constexpr int kMaxChainPages = kFixedScreenCount;

// One chain of help pages in link order. A link to a page already in the
// chain ends it, so a chain that loops stops at the first page seen twice.
struct HelpChain {
    Screen* pages[kMaxChainPages];
    int count;
};

void BuildChain(Screen* head, HelpChain* chain) {
    chain->count = 0;
    for (Screen* page = head; page != nullptr && chain->count < kMaxChainPages;
         page = HelpPageOf(page)) {
        for (int i = 0; i < chain->count; ++i) {
            if (chain->pages[i] == page)
                return;
        }
        chain->pages[chain->count++] = page;
    }
}

void DisplayPage(Screen* frame, Screen* page) {
    ShowScreen(frame);
    // A page without colours of its own takes the frame's, for good.
    if (page->foreground == 0xFF)
        page->foreground = frame->foreground;
    if (page->background == 0xFF)
        page->background = frame->background;
    DrawScreen(page, frame->clearLeft, frame->clearTop, true, false);
}

void RedrawFrom(ScreenHistoryNode* node) {
    if (node == nullptr)
        return;
    RedrawFrom(node->next);
    ShowScreen(node->screen);
}

}  // namespace

Screen* HelpPageOf(const Screen* screen) {
    if (screen == nullptr || Screens == nullptr)
        return nullptr;
    int index = screen->helpScreen;
    if (index < 0 || index >= ScreenCount || index >= ScreenCapacity)
        return nullptr;
    return Screens[index];
}

void DrawHelpShadow(const Screen* frame) {
    int left = frame->clearLeft;
    int top = frame->clearTop;
    int right = frame->clearRight;
    int bottom = frame->clearBottom;
    if (bottom >= 23 && right >= 78)
        return;
    uint8_t foreground;
    uint8_t background;
    int16_t normal;
    GetColors(&foreground, &background, &normal);
    SetColors(0xFF, 0, 1);
    if (right + 1 < kConsoleColumns && bottom + 1 < kConsoleRows) {
        DrawBox(static_cast<int16_t>(left + 1), static_cast<int16_t>(top + 1),
                static_cast<int16_t>(right + 1), static_cast<int16_t>(bottom + 1), 2);
    } else {
        // A frame against the right or bottom edge: only the band that lies on
        // the screen, so nothing wraps round to the other side.
        if (bottom + 1 < kConsoleRows) {
            int16_t bandRight = static_cast<int16_t>(right + 1 < kConsoleColumns ? right + 1 : 79);
            ClearRect(static_cast<int16_t>(left + 1), static_cast<int16_t>(bottom + 1), bandRight,
                      static_cast<int16_t>(bottom + 1));
        }
        if (right + 1 < kConsoleColumns) {
            int16_t bandBottom = static_cast<int16_t>(bottom + 1 < kConsoleRows ? bottom + 1 : 24);
            ClearRect(static_cast<int16_t>(right + 1), static_cast<int16_t>(top + 1),
                      static_cast<int16_t>(right + 1), bandBottom);
        }
    }
    SetColors(foreground, background, normal);
}

void RedrawScreenHistory() {
    RedrawFrom(ScreenHistory);
}

int ShowHelp() {
    Screen* firstPage = nullptr;
    for (const ScreenHistoryNode* node = ScreenHistory; node != nullptr; node = node->next) {
        firstPage = HelpPageOf(node->screen);
        if (firstPage != nullptr)
            break;
    }
    if (firstPage == nullptr) {
        RejectKey();
        return kHelpLeft;
    }

    uint8_t savedForeground;
    uint8_t savedBackground;
    int16_t savedNormal;
    GetColors(&savedForeground, &savedBackground, &savedNormal);
    Screen* frame = static_cast<Screen*>(RequireSymbol("HELPFRAME", kSymbolScreen));
    Screen* helpOnHelp = HelpPageOf(frame);

    HelpChain chain;
    BuildChain(firstPage, &chain);
    int current = 0;
    bool inHelpOnHelp = false;
    int rememberedPage = 0;  // the dialog's page when help on help was entered

    EnterHelp();
    DrawHelpShadow(frame);
    DisplayPage(frame, chain.pages[current]);

    while (true) {
        uint16_t key = ReadKey();
        int next = current;
        if (key == KeyRight || key == KeyDown || key == KeyPgDn) {
            if (current + 1 >= chain.count) {
                RejectKey();
                continue;
            }
            next = current + 1;
        } else if (key == KeyLeft || key == KeyUp || key == KeyPgUp) {
            if (current == 0) {
                RejectKey();
                continue;
            }
            next = current - 1;
        } else if (key == KeyHome) {
            if (current == 0) {
                RejectKey();
                continue;
            }
            next = 0;
        } else if (key == KeyEnd) {
            if (current + 1 >= chain.count) {
                RejectKey();
                continue;
            }
            next = chain.count - 1;
        } else if (key == HelpKey) {
            if (helpOnHelp == nullptr || chain.pages[0] == helpOnHelp) {
                RejectKey();
                continue;
            }
            rememberedPage = current;
            inHelpOnHelp = true;
            BuildChain(helpOnHelp, &chain);
            next = 0;
        } else if (key == EscKey) {
            if (!inHelpOnHelp)
                break;
            inHelpOnHelp = false;
            BuildChain(firstPage, &chain);
            next = rememberedPage;
        } else if (key == ExitKey) {
            // Within the closing sequence the frame is left to it as it
            // stands, just as a new FinishSetup would find it.
            if (FinishSetupRunning())
                return kHelpLeftByExitKey;
            FinishSetup();
        } else {
            RejectKey();
            continue;
        }
        current = next;
        DisplayPage(frame, chain.pages[current]);
    }

    SetColors(savedForeground, savedBackground, savedNormal);
    RedrawScreenHistory();
    LeaveHelp();
    return kHelpLeft;
}
