// cvpack expand: containers expanded exactly as the installer expands
// them (through its own code in the scratch machine), one file or a tree.
#pragma once

#include <filesystem>
#include <string>

namespace cvpack {

// The name a packed file is expanded under in a tree: the stored extension
// restores it as the installer does; otherwise the '$' of "NAME.$" and
// "NAME.X$" comes off, and other names are kept.
std::string ExpandedName(const std::string& name, const std::string& storedExtension);

// "cvpack expand IN OUT": the exit code.
int ExpandFile(const std::string& in, const std::string& out, bool verbose);

// "cvpack expand -r IN OUT": the exit code.
int ExpandTree(const std::filesystem::path& in, const std::filesystem::path& out, bool verbose);

}  // namespace cvpack
