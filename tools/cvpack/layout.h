// cvpack layout: lays a product tree out on numbered distribution disks as
// a script's filestocopy list describes them.
#pragma once

#include <string>
#include <vector>

namespace cvpack {

// The usage line and the help text of the command.
extern const char kLayoutUsage[];
extern const char kLayoutHelp[];

// Runs "cvpack layout" with the arguments after the command word. Exit code
// 0 done, 1 refused (nothing written), 2 usage error.
int RunLayout(const std::vector<std::string>& args);

}  // namespace cvpack
