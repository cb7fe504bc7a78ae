// The terminal frontend: shows the machine's screen on the controlling
// terminal (/dev/tty, so standard output stays free for a tool's results)
// with ncursesw, and turns the terminal's keys into DOS key codes.
//
// Host keys, which DOS programs do not use:
//   F11 / F12              next disk / open or close the door of the first
//                          removable drive
//   Shift+F11 / Shift+F12  the same for the second removable drive
#pragma once

#include <memory>
#include <string>

#include "machine/machine.h"

namespace machine {

// The status line and the host keys know the removable drives of config.
// Null with a one-line message when there is no usable terminal.
std::unique_ptr<Frontend> MakeTerminalFrontend(const Config& config, std::string* error);

}  // namespace machine
