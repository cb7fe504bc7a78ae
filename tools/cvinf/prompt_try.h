// cvinf try FILE --prompt source|dest: runs one disk prompt of the installer
// on a machine built from the launcher's options, after the start-up steps
// the prompt depends on, and prints how it ended.
#pragma once

#include <string>

#include "launcher/command_line.h"

namespace cvinf {

// The prompt's own options and the launcher's machine options; each mode of
// try takes these and no other.
const std::vector<command_line::OptionRule>& PromptOptionSpecs();

// parsed: cvinf's command line ("try FILE --prompt ..."), with scriptPath
// its FILE. Returns cvinf's exit code.
int RunPromptTry(const std::string& scriptPath, const command_line::Parsed& parsed);

}  // namespace cvinf
