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

// An 8.3 name (upper case) that cvpack may write.
bool IsDosName(const std::string& name);

// A file name as the installer would write or look for it: the last
// component, in upper case, must be an 8.3 name.
bool IsDosFileName(const std::filesystem::path& path);

// An extension that can stand after the dot of an 8.3 name.
bool IsDosExtension(const std::string& ext);

}  // namespace cvpack
