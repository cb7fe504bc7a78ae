// The one rule of DOS file names (see dos_names.h).
#include "machine/dos_names.h"

#include <cstring>

namespace dos {

namespace {
// Checks names against the 8.3 rule and compares them with wildcard patterns. The checks accept
// upper-case letters only, so callers fold a name with UpperNameChar first, while ExpandPattern
// folds for itself. Matching turns both pattern and name into the same fixed form, base and
// extension padded with blanks and no dot, and compares them position by position.
constexpr size_t kBase = static_cast<size_t>(kBaseNameMax);
constexpr size_t kExtension = static_cast<size_t>(kExtensionMax);
}  // namespace

char UpperNameChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // strchr also finds the terminating zero of its string, so c == 0 has to be ruled out first.
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool IsValidName(const char* name, bool wildcards) {
    int base = 0;
    // From the dot on, ext counts the extension's characters.
    int ext = -1;  // -1: no dot yet
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (c == '.') {
            if (ext >= 0 || base == 0) {
                return false;
            }
            ext = 0;
            continue;
        }
        if (!IsNameCharacter(c) && !(wildcards && (c == '?' || c == '*'))) {
            return false;
        }
        if (ext >= 0) {
            if (++ext > kExtensionMax) {
                return false;
            }
        } else if (++base > kBaseNameMax) {
            return false;
        }
    }
    // An empty name fails on base, "NAME." on ext being 0, so a final dot must be stripped before
    // the call.
    return base > 0 && ext != 0;
}

bool HasWildcard(const char* name) {
    return std::strpbrk(name, "?*") != nullptr;
}

bool IsDeviceName(const char* name) {
    static const char* const kDevices[] = {"CON",  "NUL",  "PRN",  "AUX",  "CLOCK$", "COM1",
                                           "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
    const char* dot = std::strchr(name, '.');
    // Only the part before the dot counts: "NUL.TXT" is a device, while "CONFIG" differs from
    // "CON" in length.
    size_t base = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    for (const char* device : kDevices) {
        if (std::strlen(device) == base && std::strncmp(name, device, base) == 0) {
            return true;
        }
    }
    return false;
}

NameVerdict CheckName(const char* name, bool wildcards) {
    if (!IsValidName(name, wildcards)) {
        return NameVerdict::kNotEightDotThree;
    }
    const char* dot = std::strchr(name, '.');
    size_t base = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    // A wildcard in the extension alone does not count: "CON.*" has it at 4, past base 3, and
    // stays a device, but "CO?" is visible.
    bool wildBase = std::strcspn(name, "*?") < base;
    return !wildBase && IsDeviceName(name) ? NameVerdict::kDeviceName : NameVerdict::kVisible;
}

const char* NameVerdictText(NameVerdict verdict) {
    switch (verdict) {
        case NameVerdict::kNotEightDotThree:
            return "is not an 8.3 name";
        case NameVerdict::kDeviceName:
            return "is a DOS device name";
        case NameVerdict::kVisible:
            break;
    }
    return "";
}

void ExpandPattern(const char* name, char out[kNamePatternSize]) {
    std::memset(out, ' ', kNamePatternSize);
    // Splitting at the first dot would leave "." all blank.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        std::memcpy(out, name, std::strlen(name));
        return;
    }
    const char* dot = std::strchr(name, '.');
    size_t baseLength = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    for (size_t i = 0; i < baseLength && i < kBase; ++i) {
        if (name[i] == '*') {
            // The '*' takes the rest of its field, so "A*B" equals "A*".
            std::memset(out + i, '?', kBase - i);
            break;
        }
        out[i] = UpperNameChar(name[i]);
    }
    if (dot) {
        const char* ext = dot + 1;
        for (size_t i = 0; ext[i] && i < kExtension; ++i) {
            if (ext[i] == '*') {
                std::memset(out + kBase + i, '?', kExtension - i);
                break;
            }
            out[kBase + i] = UpperNameChar(ext[i]);
        }
    }
}

bool MatchesPattern(const char pattern[kNamePatternSize], const char* name) {
    char expanded[kNamePatternSize];
    ExpandPattern(name, expanded);
    for (size_t i = 0; i < kNamePatternSize; ++i) {
        // A '?' also accepts a padding blank: "A?" matches both "A" and "AB".
        if (pattern[i] != '?' && pattern[i] != expanded[i]) {
            return false;
        }
    }
    return true;
}

bool NameMatches(const char* pattern, const char* name) {
    char expanded[kNamePatternSize];
    ExpandPattern(pattern, expanded);
    return MatchesPattern(expanded, name);
}

}  // namespace dos
