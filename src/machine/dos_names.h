// The one rule of DOS file names, kept here for everything that must agree
// on it: the machine (which host entries are visible, which names a path
// may hold, find-first matching), the installer, and the authoring tools
// (cvpack's pack, -r and layout, cvinf's warnings). A name the machine
// cannot see is a name no tool may write.
//   - A canonical name is upper case: 1 to 8 name characters, then
//     optionally a dot and 1 to 3 more ("NAME." has no extension to stand
//     after its dot, and is refused). Name characters are A-Z, 0-9 and
//     ! # $ % & ' ( ) - @ ^ _ ` { } ~; no byte of 0x80 or above, no blank.
//   - Device names (CON, NUL, PRN, AUX, CLOCK$, COM1-4, LPT1-3, with any
//     extension) answer in every directory in DOS; the machine has no such
//     devices, so no host file and no new file may carry one.
//   - Wildcards: "NAME.EXT" is matched as 8 + 3 blank-padded characters, a
//     '*' filling the rest of its part with '?', and '?' matching any
//     character there, the blank padding included ("A?.TXT" finds A.TXT).
#pragma once

#include <cstddef>

namespace dos {

constexpr int kBaseNameMax = 8;
constexpr int kExtensionMax = 3;
constexpr size_t kNamePatternSize = 11;  // 8 + 3, no dot

// 'a'-'z' to upper case; every other byte as it is (DOS upper-cases no
// byte of 0x80 or above here).
char UpperNameChar(char c);

// A character an upper-case name may hold besides '.'; wildcards are not.
bool IsNameCharacter(char c);

// A canonical 8.3 name (see above); with wildcards, '?' and '*' are name
// characters too.
bool IsValidName(const char* name, bool wildcards);

// A '?' or '*' anywhere in name (a path included): a pattern, not a name.
bool HasWildcard(const char* name);

// The base of name (before any '.') is a device name.
bool IsDeviceName(const char* name);

enum class NameVerdict { kVisible, kNotEightDotThree, kDeviceName };

// Whether the machine can see a host entry of this (upper-case) name, or
// a program make a file of it; a device name is checked only when the base
// holds no wildcard.
NameVerdict CheckName(const char* name, bool wildcards);

// The verdict for a message after the name: "is not an 8.3 name" or "is a
// DOS device name"; "" for a visible name.
const char* NameVerdictText(NameVerdict verdict);

// "NAME.EXT" in its 11-character matching form (upper case, '*' expanded);
// "." and ".." are kept as they are.
void ExpandPattern(const char* name, char out[kNamePatternSize]);

// Whether name matches a pattern in the form ExpandPattern gives.
bool MatchesPattern(const char pattern[kNamePatternSize], const char* name);

// Whether name matches the wildcard pattern ("*.TXT", "A?.DAT").
bool NameMatches(const char* pattern, const char* name);

}  // namespace dos
