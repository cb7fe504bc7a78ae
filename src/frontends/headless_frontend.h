// The headless frontend: a key script drives the run; nothing is drawn.
#pragma once

#include <memory>
#include <string>

#include "machine/machine.h"

namespace machine {

// Builds a frontend from key-script text (the launcher's --keys language).
// Null with a one-line message in error when the script does not parse.
std::unique_ptr<Frontend> MakeHeadlessFrontend(const std::string& script, std::string* error);

}  // namespace machine
