// How cvinf reports a script the installer refuses: the installer's own
// message as "FILE:LINE: error: MESSAGE", then notes that say what the
// reader expected and found there, from the note the reader left.
#pragma once

#include <string>

#include "script_session.h"

namespace cvinf {

// The lines for a run that the installer ended with a message of its own
// (a script error or another fatal error). file is the name shown.
std::string DescribeFatal(const std::string& file, const SessionResult& result);

// The name a script is shown by: "<stdin>" for "-".
std::string ShownName(const std::string& path);

}  // namespace cvinf
