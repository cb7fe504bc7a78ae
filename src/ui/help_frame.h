// Help frames: the chain of help pages of the newest shown screen, shown one
// page at a time inside the frame screen "helpframe", with help on help and
// the display restored on Esc.
#pragma once

struct Screen;

// Opens help for what is on display and returns when the user leaves it with
// Esc, the screens beneath redrawn and the colours those leave (slot 1,
// normal). A list box or entry field that called it redraws itself. Without
// help for anything on display: a beep, nothing else.
// Returns kHelpLeft, or kHelpLeftByExitKey when Ctrl+X was pressed while
// FinishSetup runs: help then returns at once, HelpActive still raised and
// the frame on display, for FinishSetup to start its sequence over.
constexpr int kHelpLeft = 0;
constexpr int kHelpLeftByExitKey = 1;
int ShowHelp();
// Redraws every screen of ScreenHistory with ShowScreen, oldest first.
void RedrawScreenHistory();
// The frame's shadow: a black band under the frame and along its right side,
// one row and one column off. None for a frame reaching row 23 and column 78.
void DrawHelpShadow(const Screen* frame);
// The help page a screen links to: null when it has no link or the script
// does not define the screen it names.
Screen* HelpPageOf(const Screen* screen);
