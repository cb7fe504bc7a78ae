// ScreenHistory, the screens shown since the last whole-screen clear (newest
// first), and HelpActive, raised while a help frame is up.
#pragma once

struct Screen;

extern bool HelpActive;

// Sends the history's nodes back to the free list: all of them, or all but
// the newest. Called by the console's whole-screen clears.
void DiscardScreenHistory(bool keepNewest);
