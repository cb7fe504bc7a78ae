// The machine's side of the rollback: the DOS file services call these
// hooks before and after each host change. Each Before hook returns 0 when
// the change may go ahead, or a DOS error when what undoing it needs could
// not be saved (the change is then not made). Without an active rollback
// every hook does nothing but count the change for SetStopAfterChange.
#pragma once

#include <string>

namespace machine::internal {

// A file is created at hostPath (existed: it is replaced, its old bytes go).
int RollbackBeforeCreate(const std::string& hostPath, bool existed);
// The bytes, size, date or attributes of an existing file change.
int RollbackBeforeModify(const std::string& hostPath);
// A file or link is deleted (entryPath: the entry itself, not what it names).
int RollbackBeforeDelete(const std::string& entryPath);
// A file or directory is renamed.
int RollbackBeforeRename(const std::string& fromPath, const std::string& toPath);
// A directory is made (FORMAT's new blank disks too) or removed.
int RollbackBeforeMakeDir(const std::string& hostPath);
int RollbackBeforeRemoveDir(const std::string& hostPath);
// A change was made: what hostPath holds now is recorded as the run's, and
// the change is counted.
void RollbackAfterChange(const std::string& hostPath);
// Records what hostPath holds now as what the run left there (a handle's
// file when it closes, the old side of a rename), without counting a change.
void RollbackRecordLeft(const std::string& hostPath);
// Around the commit of one DOS call's changes to a disk image: before it
// the image counts as the run's whatever it holds (a stop in the middle of
// the commit), after it its size and modification time are recorded as
// what the run left (reading the whole image at each commit would cost too
// much). The image is also marked as one, so that the undo removes a redo
// log a stop left beside it.
void RollbackImageCommitting(const std::string& imagePath);
void RollbackImageCommitted(const std::string& imagePath);
// As RollbackAfterChange for a change that leaves nothing to record now (a
// write on an open handle: its file is recorded when the handle closes).
void RollbackCountChange();

}  // namespace machine::internal
