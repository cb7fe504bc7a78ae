// The launcher's side of --rollback and --recover: the drives' host
// directories a rollback covers, the refusal of a run on drives that an
// unfinished rollback names, the signal handlers that let a stopped run be
// undone, and the lines that say what was undone.
#pragma once

#include <string>
#include <vector>

#include "launcher/options.h"
#include "machine/rollback.h"

namespace launcher {

// Every host directory the run's drives map (each disk of a removable one).
std::vector<std::string> DriveRoots(const machine::Config& config);

// "" when no unfinished rollback directory (under the default place or
// --rollback-dir) names one of the run's drives; else the refusal.
std::string UnfinishedRollbackRefusal(const Options& options);

// Starts recording the run when --rollback asks for it, with the stop
// handlers in place. False with the reason.
bool StartRollback(const Options& options, std::string* error);

// Ends the recording after the run ended with code: undone unless the
// installation goes on (1), always with --rollback=always. Gives the lines
// for the journal ("" when nothing was recorded) and whether it undid.
std::string FinishRollback(const Options& options, int code, bool* rolledBack);

// --recover DIR: the undo of a stopped run. The exit code after its lines.
int RecoverRun(const Options& options, const char* program);

// After a run a signal stopped: the process ends by that signal.
void EndBySignalIfStopped();

}  // namespace launcher
