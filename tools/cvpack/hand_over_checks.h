// What every installation adds to the destination directory, whatever the
// script: the hand-over files and the copy of Lumen's help program. The
// warnings for a product that lacks a program the hand-over starts or has a
// file of a name the installation writes over; shared by cvinf check
// --product, cvinf new and cvpack layout.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace cvpack {

// The help program's copy and its help file as the demo's variables name
// them (LLUMHELP_EXE, LUMHELP_HLP).
extern const char kDefaultHelpCopy[];
extern const char kDefaultHelpFile[];

// installed: the DOS paths below the destination directory that the
// product's rows install ("LLUM.EXE", "LESSONS\LESSON1.DAT"); helpCopy and
// helpFile: the script's LLUMHELP_EXE and LUMHELP_HLP values. One line per
// warning, without a prefix.
std::vector<std::string> HandOverWarnings(const std::set<std::string>& installed,
                                          const std::string& helpCopy,
                                          const std::string& helpFile);

}  // namespace cvpack
