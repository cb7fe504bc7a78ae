// Rollback of a run: before each host change the machine saves what it needs
// to undo it in a rollback directory outside every drive, with a record of
// the changes in the order made, flushed before each change. At the end of a
// run the launcher either discards the directory (the installation goes on)
// or undoes every change, newest first; a directory left by a run that was
// killed is undone later by RollbackRecover.
#pragma once

#include <string>
#include <vector>

namespace machine {

struct RollbackReport {
    std::vector<std::string> undone;     // one line per change undone
    std::vector<std::string> leftAlone;  // paths changed since by someone else
    std::vector<std::string> failures;   // undo steps that could not be made
};

// The directory under which runs keep their rollback directories by
// default: $XDG_STATE_HOME/cvsetup/rollback, else
// $HOME/.local/state/cvsetup/rollback; "" when neither is set.
std::string DefaultRollbackBase();

// Starts recording: makes a new rollback directory under base (mode 0700,
// base made as needed) naming the host directories of the drives (roots),
// and turns the hooks on. False with the reason when it cannot, or when
// base lies inside one of the roots.
bool RollbackBegin(const std::string& base, const std::vector<std::string>& roots,
                   std::string* error);
// Whether recording is on, and the run's rollback directory.
bool RollbackActive();
std::string RollbackDirectory();
// Ends recording. With undo, every recorded change is undone, newest first;
// without, nothing is. Either way the rollback directory is removed once it
// is no longer needed (it stays when an undo step failed).
RollbackReport RollbackFinish(bool undo);
// Undoes the changes recorded in a rollback directory a stopped run left,
// then removes it. False with the reason when dir holds no rollback record
// or belongs to a run still in progress.
bool RollbackRecover(const std::string& dir, RollbackReport* report, std::string* error);
// Whether the run that records in dir is still going (its record is locked;
// a run that was killed holds no lock).
bool RollbackInProgress(const std::string& dir);
// The rollback directories under base that a run did not finish and that
// name one of roots (a host directory equal to, inside or around one).
std::vector<std::string> UnfinishedRollbacks(const std::string& base,
                                             const std::vector<std::string>& roots);

// For tests of recovery: the process is killed (SIGKILL, no clean-up) right
// after the machine's nth host change; 0 turns it off.
void SetStopAfterChange(long n);

}  // namespace machine
