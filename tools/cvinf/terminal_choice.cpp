// The terminal frontend for cvinf try.
#include "terminal_choice.h"

namespace cvinf {

std::unique_ptr<machine::Frontend> MakeTerminal(std::string* error) {
    *error = "this build has no terminal frontend; give a key script with --keys";
    return nullptr;
}

}  // namespace cvinf
