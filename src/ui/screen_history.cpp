// The record of the screens on display: a stack of nodes, newest first, and
// the free list its nodes go back to. Nodes are taken from the near heap once
// and recycled, never returned. Owns HelpActive.
#include "ui/screen_history.h"

#include "inf/fatal.h"
#include "machine/dos_memory.h"

namespace {

struct ScreenHistoryState {
    ScreenHistoryNode* shown;      // newest first
    ScreenHistoryNode* freeNodes;  // nodes given back, for reuse
    bool helpActive;
};

constexpr ScreenHistoryState kScreenHistoryInitial = {nullptr, nullptr, false};
ScreenHistoryState history = kScreenHistoryInitial;
ScreenHistoryNode*& FreeNodes = history.freeNodes;

}  // namespace

ScreenHistoryNode* const& ScreenHistory = history.shown;
const bool& HelpActive = history.helpActive;

void EnterHelp() {
    history.helpActive = true;
}

void LeaveHelp() {
    history.helpActive = false;
}

void PushScreenHistory(Screen* screen) {
    ScreenHistoryNode* node = FreeNodes;
    if (node != nullptr) {
        FreeNodes = node->next;
    } else {
        node = static_cast<ScreenHistoryNode*>(dos::NearAlloc(sizeof(ScreenHistoryNode)));
        if (node == nullptr) {
            FatalNoMemory();
        }
    }
    node->screen = screen;
    node->next = ScreenHistory;
    history.shown = node;
}

void DiscardScreenHistory(bool keepNewest) {
    ScreenHistoryNode** from = &history.shown;
    if (keepNewest && history.shown != nullptr)
        from = &history.shown->next;
    while (*from != nullptr) {
        ScreenHistoryNode* node = *from;
        *from = node->next;
        node->next = FreeNodes;
        FreeNodes = node;
    }
}

int ScreenHistoryDepth() {
    int depth = 0;
    for (const ScreenHistoryNode* node = ScreenHistory; node != nullptr; node = node->next) ++depth;
    return depth;
}

void ResetScreenHistory() {
    history = kScreenHistoryInitial;
}
