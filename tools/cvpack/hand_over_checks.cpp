// The checks of what every installation adds (see hand_over_checks.h).
#include "hand_over_checks.h"

#include "names.h"

namespace cvpack {

// Compares the files a product installs with those the installation itself starts or writes in the
// destination directory. HandOverWarnings looks each name up in the installed set: a program to be
// started must be present, a file to be written must be absent.
const char kDefaultHelpCopy[] = "LLUMHELP.EXE";
const char kDefaultHelpFile[] = "LUMHELP.HLP";

// The lookups are exact and installed is not converted, so its paths must already be in upper
// case. "LESSONS\LLUM.EXE" does not count as LLUM.EXE.
std::vector<std::string> HandOverWarnings(const std::set<std::string>& installed,
                                          const std::string& helpCopy,
                                          const std::string& helpFile) {
    std::vector<std::string> warnings;
    // The programs the batch files start from the destination directory.
    if (installed.count("LLUM.EXE") == 0) {
        warnings.push_back(
            "the product installs no LLUM.EXE in the destination directory, which LEARN.BAT "
            "line 4 starts (LUMEN\\LUM.COM DEST\\LLUM.EXE /DOSSTART)");
    }
    if (installed.count("LSET.EXE") == 0) {
        warnings.push_back(
            "the product installs no LSET.EXE in the destination directory, which SU2.BAT "
            "line 3 starts (LUMEN\\LUM.COM DEST\\LSET.EXE SETUP.SUB) and line 4 deletes");
    }
    // The files written into the destination after the product's.
    struct Written {
        std::string name;
        const char* what;
    };
    // The help names come from the script in whatever case it uses, so they are upper-cased to
    // match the set: "llumhelp.exe" finds "LLUMHELP.EXE".
    const Written written[] = {
        {"SETUP.SUB", "the second stage's script"},
        {"LEARN.BAT", "the batch file that starts the product in Lumen"},
        {"SU2.BAT", "the batch file that starts the second stage"},
        {"SU3.BAT", "the batch file that deletes SU2.BAT"},
        {Upper(helpCopy), "the copy of Lumen's help program (LLUMHELP_EXE)"},
        {Upper(helpFile), "Lumen's help file (LUMHELP_HLP), copied from Lumen's directory"},
    };
    for (const Written& file : written) {
        // An empty help name stands for no file and is passed over.
        if (!file.name.empty() && installed.count(file.name) != 0) {
            warnings.push_back("the product's " + file.name +
                               " is written over by every installation: Setup writes " +
                               file.what + " under that name into the destination directory");
        }
    }
    return warnings;
}

}  // namespace cvpack
