// ScreenHistory, the screens shown since the last whole-screen clear (newest
// first), and HelpActive, raised while a help frame is up.
#pragma once

struct Screen;

// One shown screen; the screen itself is not copied.
struct ScreenHistoryNode {
    ScreenHistoryNode* next;  // the next older screen
    Screen* screen;
};

// The newest node, null when nothing is on record.
extern ScreenHistoryNode* const& ScreenHistory;
extern const bool& HelpActive;
// Raises and lowers HelpActive: a help frame opens and closes.
void EnterHelp();
void LeaveHelp();

// Puts screen on top of the history, with a node from the free list when
// there is one. An exhausted heap ends the program (FatalNoMemory).
void PushScreenHistory(Screen* screen);
// Sends the history's nodes back to the free list: all of them, or all but
// the newest. Called by the console's whole-screen clears.
void DiscardScreenHistory(bool keepNewest);
// Forgets every node and lowers HelpActive, as at program start (a fresh
// machine's heap no longer holds the old nodes).
void ResetScreenHistory();
// The number of screens on record.
int ScreenHistoryDepth();
