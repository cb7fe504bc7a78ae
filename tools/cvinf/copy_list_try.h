// cvinf try FILE --copy-list: runs a script's file list as the installer
// would after the destination question, on a machine built from the
// launcher's options, and prints how it ended.
#pragma once

#include <string>

#include "launcher/command_line.h"

namespace cvinf {

// The file list's own options (--copy-list, --dest).
const std::vector<command_line::OptionRule>& CopyListOptionSpecs();

// parsed: cvinf's command line ("try FILE --copy-list ..."), with
// scriptPath its FILE. Returns cvinf's exit code.
int RunCopyListTry(const std::string& scriptPath, const command_line::Parsed& parsed);

}  // namespace cvinf
