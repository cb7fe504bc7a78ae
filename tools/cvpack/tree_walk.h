// Walking a source tree safely for the commands that write a tree (pack -r,
// expand -r, layout): the files are listed by their names as the directories
// list them, never by resolving paths, so that an output path built from the
// names stays below the output directory. A link is followed only when what
// it names lies inside the tree; a link that leads outside, dangles or loops,
// and anything that is neither a regular file nor a directory, is a problem
// named in a message, never skipped in silence.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cvpack {

struct TreeFile {
    std::vector<std::string> names;  // the path below the root, as listed
    std::filesystem::path source;    // the file to read (a link's target)
    std::string shown;               // the path for messages: ROOT/SUB/NAME
};

struct TreeListing {
    std::vector<TreeFile> files;  // sorted by their names
    std::vector<std::string> problems;
};

// Lists the regular files below root. False when the tree cannot be read
// or holds a problem (listing->problems says what).
bool WalkTree(const std::filesystem::path& root, TreeListing* listing);

// True when path lies inside (or is) dir; both are taken as they are, so
// pass canonical paths.
bool PathInside(const std::filesystem::path& dir, const std::filesystem::path& path);

// The canonical form of a path that need not exist yet: its existing part
// resolved, the rest appended as written.
std::filesystem::path ResolvedPath(const std::filesystem::path& path);

}  // namespace cvpack
