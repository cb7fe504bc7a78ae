// The names cvpack writes and looks for.
#include "names.h"

#include <cctype>
#include <cstring>

#include "basics/bounded_text.h"
#include "copy/path_utils.h"
#include "machine/dos_names.h"

namespace fs = std::filesystem;

namespace cvpack {

std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because toupper is defined only for EOF and unsigned
        // char values, and a char above 0x7F may be negative.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string PackedNameOf(const std::string& name) {
    char packed[kPathBufferSize];
    if (PackedName(name.c_str(), packed, static_cast<int>(sizeof packed)) == 0) {
        return std::string();
    }
    return packed;
}

bool IsDosName(const std::string& name) {
    return dos::CheckName(name.c_str(), false) == dos::NameVerdict::kVisible;
}

bool IsDeviceName(const std::string& name) {
    return dos::IsDeviceName(name.c_str());
}

std::string NameProblem(const std::string& name, bool wildcards) {
    dos::NameVerdict verdict = dos::CheckName(name.c_str(), wildcards);
    // Only this verdict gets a reason added. A visible name has to give an empty text, since
    // CheckTargets takes any other result as a problem.
    if (verdict == dos::NameVerdict::kDeviceName) {
        return std::string(dos::NameVerdictText(verdict)) +
               " (the installer cannot see a file of that name)";
    }
    return dos::NameVerdictText(verdict);
}

bool IsDosExtension(const std::string& ext) {
    // The extension is tested behind a one-letter base, so "EX$" is checked as "X.EX$".
    return !ext.empty() && dos::IsValidName(("X." + ext).c_str(), false);
}

bool IsDosBaseName(const std::string& base) {
    // IsValidName judges a whole name, so a dot is ruled out first: SETUP.EXE is a name but not a
    // base.
    return base.find('.') == std::string::npos && dos::IsValidName(base.c_str(), false);
}

}  // namespace cvpack
