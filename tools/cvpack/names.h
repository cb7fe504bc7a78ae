// The names cvpack writes and looks for: upper case, the packed name the
// installer looks for, and the 8.3 checks of the names written.
#pragma once

#include <filesystem>
#include <string>

namespace cvpack {

std::string Upper(std::string text);

// The packed name the installer looks for (its own PackedName: SETUP.EXE
// as SETUP.EX$, README as README.$), or "" when it would not fit a DOS
// path buffer.
std::string PackedNameOf(const std::string& name);

// A name (upper case) that cvpack may write: one the installer can see, by
// the machine's own rule (machine/dos_names.h): 8.3, of name characters
// only, and no device name.
bool IsDosName(const std::string& name);

// What is wrong with a name (upper case) for the installer, for a message
// after the quoted name: "is not an 8.3 name", "is a DOS device name (...)",
// or "" when it is visible. With wildcards, '*' and '?' are allowed.
std::string NameProblem(const std::string& name, bool wildcards = false);
// Whether the base of an (upper-case) name is a DOS device name.
bool IsDeviceName(const std::string& name);

// An extension that can stand after the dot of an 8.3 name.
bool IsDosExtension(const std::string& ext);

// A name part without a dot that can stand before it (a KWAJ stored name).
bool IsDosBaseName(const std::string& base);

}  // namespace cvpack
