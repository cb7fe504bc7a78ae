// The frontend of cvinf try without a key script: the machine's terminal
// frontend, drawing on the controlling terminal so that standard output
// stays free for the outcome.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace cvinf {

// Null with a one-line reason when no terminal can be used.
std::unique_ptr<machine::Frontend> MakeTerminal(std::string* error);

}  // namespace cvinf
