// The names of host directories read before, kept so that a name lookup that
// misses its own spelling need not read the same directory again; one stat
// tells whether an earlier reading still holds.
#pragma once

#include <string>
#include <vector>

namespace machine::internal {

// The names of a host directory in byte order, as host::ListDirectory gives
// them; null when it cannot be read. Valid until the next call.
const std::vector<std::string>* DirectoryNames(const std::string& directory);
// Forgets every reading (with the drive table).
void ResetListingCache();

}  // namespace machine::internal
