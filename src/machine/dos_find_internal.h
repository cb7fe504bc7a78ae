// The searches of find first / find next at boot.
#pragma once

namespace machine::internal {

// Forgets every search, the shared transfer area's included (a new machine).
void ResetSearches();

}  // namespace machine::internal
