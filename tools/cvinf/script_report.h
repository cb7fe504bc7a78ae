// The description that cvinf check prints: the lists with their row counts,
// the variables, the menus with their item counts, the screens with their
// help chains, input boxes, menus and lists, and then what the installer
// uses that the script lacks ("nothing missing" when it lacks nothing).
#pragma once

#include <string>

namespace cvinf {

// Screens followed by an entry field or a list box in their input box.
inline constexpr int kInputScreens[] = {5,  12, 14, 16, 17, 18, 19, 20, 21,
                                        22, 23, 24, 30, 36, 38, 39, 45, 47};
// Screens whose own menu the installer runs.
inline constexpr int kMenuScreens[] = {16, 17, 18};

// Runs inside the machine, after the script has been read.
std::string DescribeScript();

}  // namespace cvinf
