// cvpack layout: lays a product tree out on numbered distribution disks as
// a script's filestocopy list describes them.
#pragma once

#include <string>
#include <vector>

#include "launcher/command_line.h"

namespace cvpack {

// The usage line and the help text of the command.
extern const char kLayoutUsage[];
extern const char kLayoutHelp[];

// The options of the layout command (its table, beside pack's).
const std::vector<command_line::OptionRule>& LayoutOptionSpecs();

// Runs "cvpack layout": parsed holds cvpack's options and the operands after
// the command word. Exit code 0 done, 1 refused (nothing written), 2 usage
// error.
int RunLayout(const command_line::Parsed& parsed);

}  // namespace cvpack
