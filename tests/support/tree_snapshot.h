// A host tree as a rollback must put it back, for comparing a tree before a
// run with the tree after it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace tree_snapshot {

// Every entry below root by its path relative to root, with its mode; files
// also with their modification time and bytes, links with their target
// (directories by existence and mode only: their times are not compared).
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat st {};
        std::string path = it->path().string();
        if (lstat(path.c_str(), &st) != 0) {
            continue;
        }
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            what += " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec) + " " + bytes.str();
        } else if (S_ISLNK(st.st_mode)) {
            what += " -> " + fs::read_symlink(it->path()).string();
        }
        tree[fs::relative(it->path(), root).string()] = what;
    }
    return tree;
}

}  // namespace tree_snapshot
