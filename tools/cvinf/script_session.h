// One run of the installer's own code over a script, inside a fresh virtual
// machine: the script copied as SETUP.INF onto drive C:, the start-up that
// the installer does before it reads the script (colour slots, video
// detection, InitScreen), then the script read, then one cvinf task.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inf/script_notes.h"
#include "machine/machine.h"
#include "screen_render.h"

namespace cvinf {

enum class Task {
    kCheck,    // read the script and describe it
    kShow,     // show one screen
    kTry,      // show one screen and run what it offers
    kShowAll,  // show every screen the script defines, in its order
};

struct SessionRequest {
    Task task = Task::kCheck;
    std::string scriptPath;  // host path of the script
    std::string shownName;   // the script's name in warnings
    int screenIndex = -1;    // show, try: index in FixedScreenNames
    std::vector<std::pair<std::string, std::string>> variables;  // --set
    std::string initialText;                      // try: the entry field's starting text
    bool haveInitialText = false;                 // false: what the installer proposes
    int format = 0;                               // show all: a ScreenFormat
    std::unique_ptr<machine::Frontend> frontend;  // null: no keys at all
    bool terminal = false;                        // without a frontend: run in the terminal
    size_t memoryBudget = 0;                      // the machine's budget; 0 the installer's default
};

struct SessionResult {
    bool booted = false;               // false: error says why
    std::string error;                 // a problem of cvinf itself, not of the script
    bool completed = false;            // the task ran to its end
    int exitCode = 0;                  // the installer's exit code when it ended the run
    std::string message;               // the installer's message line when it ended the run
    int line = 0;                      // the reader's line when the run ended
    InfNote note = kInfNoteInitial;    // what the reader expected there
    std::string report;                // check: the description of the script
    std::string outcome;               // try: "value N", "path TEXT" or "enter"
    std::vector<ShownScreen> screens;  // show all
    std::string warnings;              // check: the warning lines
    size_t memoryAtStart = 0;          // check: the heaps' peak once the script is read
};

// Runs the task; the machine stays readable afterwards (its screen).
SessionResult RunSession(SessionRequest request);

}  // namespace cvinf
