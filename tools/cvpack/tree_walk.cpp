// The safe tree walk of the tree-writing commands: names as listed, links
// followed only inside the tree, every refusal named.
#include "tree_walk.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace cvpack {
namespace {

// Deeper trees than any distribution disk holds are refused, which also
// bounds a walk through links that lead deeper and deeper inside the tree.
constexpr int kMaxDepth = 32;

// State shared by the recursive calls of one walk. The open list works as a stack of the current
// directory and its ancestors, so it tells a loop from a directory that is merely reached twice.
struct Walk {
    fs::path root;  // canonical
    std::string shownRoot;
    TreeListing* listing;
    std::vector<fs::path> open;  // canonical directories being walked
};

std::string Shown(const std::string& parent, const std::string& name) {
    return parent + "/" + name;
}

bool WalkDirectory(Walk* walk, const fs::path& dir, const std::vector<std::string>& names,
                   const std::string& shown, int depth);

// Sorts one entry into files, problems or a further descent. The depth passed in is that of the
// directory holding the entry.
void WalkEntry(Walk* walk, const fs::directory_entry& entry, const std::vector<std::string>& names,
               const std::string& shown, int depth) {
    std::error_code ec;
    // symlink_status does not follow the link; status would report the target and the link test
    // below could never succeed.
    fs::file_status status = entry.symlink_status(ec);
    fs::path target = entry.path();
    if (!ec && fs::is_symlink(status)) {
        fs::path resolved = fs::canonical(entry.path(), ec);
        if (ec) {
            walk->listing->problems.push_back(shown + ": a link to nothing that exists");
            return;
        }
        // The canonical path has every link in a chain resolved, so the final target is what must
        // lie below the root.
        if (!PathInside(walk->root, resolved)) {
            walk->listing->problems.push_back(shown + ": a link to " + resolved.string() +
                                              ", outside " + walk->shownRoot);
            return;
        }
        target = resolved;
        status = fs::status(resolved, ec);
    }
    // Catches a failure of either status call above.
    if (ec) {
        walk->listing->problems.push_back(shown + ": " + ec.message());
        return;
    }
    if (fs::is_directory(status)) {
        fs::path canonical = fs::canonical(target, ec);
        if (ec) {
            walk->listing->problems.push_back(shown + ": " + ec.message());
            return;
        }
        // Only ancestors count: a link a/b/up to a is refused, while two sibling links to one
        // directory both get walked and list its files twice, under different names.
        if (std::find(walk->open.begin(), walk->open.end(), canonical) != walk->open.end()) {
            walk->listing->problems.push_back(shown + ": a link to a directory that holds it");
            return;
        }
        // The result can be dropped because each failure has already added a problem.
        WalkDirectory(walk, target, names, shown, depth + 1);
    } else if (fs::is_regular_file(status)) {
        walk->listing->files.push_back(TreeFile{names, target, shown});
    } else {
        walk->listing->problems.push_back(shown + ": neither a regular file nor a directory");
    }
}

bool WalkDirectory(Walk* walk, const fs::path& dir, const std::vector<std::string>& names,
                   const std::string& shown, int depth) {
    // The root is depth 0, so 32 levels below it pass and the 33rd is refused.
    if (depth > kMaxDepth) {
        walk->listing->problems.push_back(shown + ": more than " + std::to_string(kMaxDepth) +
                                          " directory levels");
        return false;
    }
    std::error_code ec;
    fs::path canonical = fs::canonical(dir, ec);
    if (ec) {
        walk->listing->problems.push_back(shown + ": " + ec.message());
        return false;
    }
    std::vector<fs::directory_entry> entries;
    // Entries are collected first, so the directory iterator is gone before the recursion starts.
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        entries.push_back(*it);
    }
    if (ec) {
        walk->listing->problems.push_back(shown + ": " + ec.message());
        return false;
    }
    // Directory iteration order is unspecified; sorting keeps the order of problems repeatable.
    std::sort(entries.begin(), entries.end());
    walk->open.push_back(canonical);
    for (const fs::directory_entry& entry : entries) {
        std::vector<std::string> below = names;
        std::string name = entry.path().filename().string();
        below.push_back(name);
        WalkEntry(walk, entry, below, Shown(shown, name), depth);
    }
    walk->open.pop_back();
    return true;
}

}  // namespace

// Compares whole components, so /a/bc is not inside /a/b as a string prefix test would claim.
bool PathInside(const fs::path& dir, const fs::path& path) {
    auto d = dir.begin();
    auto p = path.begin();
    for (; d != dir.end(); ++d, ++p) {
        if (d->empty() && std::next(d) == dir.end()) {
            break;  // a trailing separator
        }
        if (p == path.end() || *d != *p) {
            return false;
        }
    }
    return true;
}

// Never fails: it falls back to the lexically normalized absolute path, or to the path as given.
fs::path ResolvedPath(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        return path;
    }
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
}

bool WalkTree(const fs::path& root, TreeListing* listing) {
    std::error_code ec;
    Walk walk{fs::canonical(root, ec), root.string(), listing, {}};
    if (ec) {
        listing->problems.push_back(root.string() + ": " + ec.message());
        return false;
    }
    std::string shown = root.string();
    // Turns "src/" into "src" so that messages don't show "src//name"; a lone "/" stays.
    while (shown.size() > 1 && shown.back() == '/') {
        shown.pop_back();
    }
    WalkDirectory(&walk, root, {}, shown, 0);
    // Compares name by name: {"a", "b"} comes before {"a.txt"}, though as joined strings "a.txt"
    // would precede "a/b".
    std::sort(listing->files.begin(), listing->files.end(),
              [](const TreeFile& a, const TreeFile& b) { return a.names < b.names; });
    // On false the listing still holds the files that were found.
    return listing->problems.empty();
}

}  // namespace cvpack
