// The fixed part of the script that "cvinf new" writes: the variables, the
// colours, the menus and the 48 screens in the installer's order, with plain
// texts that name the product. The product's own lists are put in by the
// caller.
#pragma once

#include <string>

namespace cvinf {

// The longest product name the template's boxes and lines hold.
constexpr size_t kProductNameMax = 30;

struct TemplateValues {
    std::string name;         // as the user reads it; written with % and ^ doubled
    std::string destination;  // DEFAULTDEST, checked already
    std::string lists;        // the five [list ...] sections, each with its comment
};

// The product name as script text: "%" and "^" doubled so that they show as
// themselves.
std::string ScriptText(const std::string& shown);

// The whole script.
std::string BuildScript(const TemplateValues& values);

}  // namespace cvinf
