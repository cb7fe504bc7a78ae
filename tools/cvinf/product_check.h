// cvinf check SCRIPT --product DIR: the script's rows laid out over the
// product tree with cvpack layout's plan, and the warnings for what every
// installation needs from the product or writes over in it.
#pragma once

#include <string>

namespace cvinf {

// The warning lines ("NAME: warning: ..."), "" when there are none. A row
// the plan cannot lay out is a warning too, naming the row.
std::string ProductWarnings(const std::string& shownName, const std::string& scriptPath,
                            const std::string& productDir);

}  // namespace cvinf
