// cvinf new: writes a complete SETUP.INF for a product tree, its files
// assigned to disks with cvpack layout's own plan, so that the script
// passes cvinf check --strict and lays out at the same disk size.
#pragma once

#include <string>

namespace cvinf {

struct NewRequest {
    std::string product;        // the product tree as installed
    std::string name;           // "" : the tree's directory name
    std::string destination;    // "" : C:\ and the tree's directory name
    std::string diskSize = "1.44m";
    std::string output;         // "" : SETUP.INF in the current directory
};

// Exit code 0 written, 1 refused (nothing written), 2 a usage error.
int RunNew(const NewRequest& request);

}  // namespace cvinf
