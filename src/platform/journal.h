// The journal of host changes: every file created, written, cut, deleted or
// renamed, every attribute or date set, directory made or removed and disk
// formatted, in order.
#pragma once

#include <string>

#include "platform/machine.h"

namespace machine::internal {

void JournalRecord(Change change, const std::string& dosPath, const std::string& hostPath,
                   const std::string& detail = std::string());
void ResetJournal();

}  // namespace machine::internal
