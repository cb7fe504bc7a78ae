// The description that cvinf check prints: the lists with their row counts,
// the variables, the menus with their item counts, the screens with their
// help chains, input boxes, menus and lists, and then what the installer
// uses that the script lacks ("nothing missing" when it lacks nothing).
#pragma once

#include <string>

namespace cvinf {

// Runs inside the machine, after the script has been read.
std::string DescribeScript();

}  // namespace cvinf
