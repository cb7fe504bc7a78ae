// Stand-ins for the screen subsystem while it is being built: each skips or
// does the least its callers need. Entries leave this file as the real ones
// land; the file goes when it is empty.
#include <cstdlib>

#include "driver/finish_setup.h"
#include "platform/dos_process.h"
#include "ui/screen.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"
#include "ui/section_parsers.h"

int InfGetChar();
void InfUngetChar();

namespace {
void SkipSectionBody() {
    int c;
    while ((c = InfGetChar()) != -1 && c != '[') {
    }
    if (c == '[') InfUngetChar();
}
}  // namespace

Screen* ParseScreenSection() {
    SkipSectionBody();
    static Screen placeholder;
    return &placeholder;
}
void ParseColorSection() { SkipSectionBody(); }
const char* ScreenFirstTextLine(const Screen*) { return nullptr; }
void ShowScreen(Screen*) {}
void WaitForEnter() {}
bool HelpActive = false;
void DiscardScreenHistory(bool) {}
int16_t FinalScreenIndex = 35;
void FinishSetup() { dos::DosExit(2); }
