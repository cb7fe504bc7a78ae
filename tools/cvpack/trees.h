// cvpack's tree commands (-r): the files of IN planned below OUT, the
// checks made on the whole plan before anything is written, and pack -r.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pack.h"
#include "tree_walk.h"

namespace cvpack {

// One file of a tree command: where it comes from and the path below OUT it
// is written to.
struct TreeTarget {
    const cvpack::TreeFile* file;
    std::vector<std::string> names;  // below OUT
    std::string storedExtension;     // expand: what the header stores
    bool container = false;          // expand: a container, not a plain file
};

// root with the names below it.
std::filesystem::path JoinBelow(const std::filesystem::path& root,
                                const std::vector<std::string>& names);

// The first count names, upper case, each followed by '/': a key that
// tells output paths apart as DOS does.
std::string Key(const std::vector<std::string>& names, size_t count);

// The checks common to both tree commands, on the planned targets: every
// name 8.3, no two sources for one output name (nor a file and a directory),
// nothing written inside IN or, through a link already in OUT, outside OUT.
void CheckTargets(const std::filesystem::path& in, const std::filesystem::path& out,
                  const std::vector<TreeTarget>& targets, std::vector<std::string>* problems);

// Each problem on its own line, then the count and "nothing written";
// kExitFailed.
int ReportProblems(const std::vector<std::string>& problems);

// Makes the directories above target. False with a message.
bool MakeParents(const std::filesystem::path& target, std::string* error);

// "cvpack pack -r IN OUT": the exit code.
int PackTree(const std::filesystem::path& in, const std::filesystem::path& out,
             const PackOptions& options);

}  // namespace cvpack
