// The record of the screens on display: a stack of nodes, newest first, and
// the free list its nodes go back to. Nodes are taken from the near heap once
// and recycled, never returned. Owns HelpActive.
#include "ui/screen_history.h"

#include "inf/fatal.h"
#include "platform/dos_memory.h"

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

ScreenHistoryNode*& ScreenHistory = history.shown;
bool& HelpActive = history.helpActive;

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
    ScreenHistory = node;
}

void DiscardScreenHistory(bool keepNewest) {
    ScreenHistoryNode** from = &ScreenHistory;
    if (keepNewest && ScreenHistory != nullptr)
        from = &ScreenHistory->next;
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
