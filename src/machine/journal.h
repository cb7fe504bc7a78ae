// The journal of host changes: every file created, written, cut, deleted or
// renamed, every attribute or date set, directory made or removed and disk
// formatted, in order.
#pragma once

#include <cstddef>
#include <string>

#include "machine/machine.h"

namespace machine::internal {

// Adds an entry; returns its place, for JournalSetDetail. A rename gives
// the new DOS name as detail and the new host path as newHostPath.
size_t JournalRecord(Change change, const std::string& dosPath, const std::string& hostPath,
                     const std::string& detail = std::string(),
                     const std::string& newHostPath = std::string());
// Sets the detail of the entry at place (a written file's size once it is
// closed); nothing when there is no such entry.
void JournalSetDetail(size_t place, const std::string& detail);
// Marks the entry at place as a change inside a disk image: its host path
// is the image file ("(image HDD.IMG)").
void JournalMarkImage(size_t place);
void ResetJournal();

}  // namespace machine::internal
