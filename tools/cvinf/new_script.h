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

// What the directory question (and then the installation) would have
// against the path given as DEFAULTDEST: "" when none, with destination set
// to it as the question leaves it (upper case, a backslash at the end);
// else the problem, to follow the path in a message ("is not a path the
// directory question accepts ...", "\"AUX\" is a DOS device name ...").
std::string DestinationProblem(const std::string& given, std::string* destination);

// Exit code 0 written, 1 refused (nothing written), 2 a usage error.
int RunNew(const NewRequest& request);

}  // namespace cvinf
