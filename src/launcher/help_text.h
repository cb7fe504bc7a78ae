// What cvsetup --help prints: every option, the key-script language, the
// terminal's host keys and the exit codes.
#pragma once

#include <string>

namespace launcher {

// The whole --help text, its usage line naming program.
std::string HelpText(const char* program);

}  // namespace launcher
