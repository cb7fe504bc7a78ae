// The mount-time walk of a FAT volume: every directory and every chain is
// followed once, each cluster claimed by the first chain that reaches it, so
// the work stays linear in the size of the volume whatever the tables hold.
// A chain that loops or leaves the volume, two chains that share a cluster,
// a directory that contains itself (its own cluster claimed twice) and a
// file longer than its chain make the volume damaged: it is then mounted
// write-protected, and what can be read is read.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "machine/fat_volume.h"

namespace machine::fat {

void Volume::Walk() {
    free_ = 0;
    for (uint32_t c = 2; c <= geo_.clusterCount + 1; ++c) {
        free_ += Entry(c) == 0 ? 1 : 0;
    }
    nextFree_ = 2;
    std::vector<uint32_t> owner(size_t{geo_.clusterCount} + 2, 0);  // chain number, 0 none
    uint32_t chains = 0;
    auto note = [&](const std::string& what) {
        if (!damaged_) {
            damaged_ = true;
            damage_ = what;
        }
    };
    // Claims the chain from first for a new chain number. False when it is
    // damaged; *length is the count of clusters claimed.
    auto claim = [&](uint32_t first, const std::string& path, bool directory,
                     uint32_t* length) -> bool {
        uint32_t id = ++chains;
        *length = 0;
        uint32_t c = first;
        while (true) {
            if (!IsDataCluster(c)) {
                note("the chain of " + path + " leaves the volume");
                return false;
            }
            if (owner[c] == id) {
                note("the chain of " + path + " loops");
                return false;
            }
            if (owner[c] != 0) {
                note(directory && *length == 0
                         ? path + " is reached twice (a directory that contains itself?)"
                         : "the chain of " + path + " is cross-linked");
                return false;
            }
            owner[c] = id;
            ++*length;
            uint32_t next = Entry(c);
            if (IsEndOfChain(next)) {
                return true;
            }
            if (next == 0 || IsBad(next)) {
                note("the chain of " + path + " meets a free or bad cluster");
                return false;
            }
            c = next;
        }
    };
    struct Pending {
        uint32_t cluster;
        std::string path;
    };
    std::deque<Pending> directories{{kRootDirectory, ""}};
    std::vector<DirEntry> entries;
    while (!directories.empty()) {
        Pending dir = directories.front();
        directories.pop_front();
        if (!ReadDirectory(dir.cluster, &entries)) {
            note("the directory " + (dir.path.empty() ? std::string("\\") : dir.path) +
                 " cannot be read");
        }
        for (const DirEntry& e : entries) {
            if (e.IsFree() || e.IsLongName() || e.IsLabel() || e.raw[0] == '.') {
                continue;
            }
            std::string path = dir.path + "\\" + e.DisplayName();
            uint32_t first = e.Cluster();
            uint32_t length = 0;
            if (e.IsDirectory()) {
                if (first == 0) {
                    note(path + " is a directory without a cluster");
                    continue;
                }
                if (claim(first, path, true, &length)) {
                    directories.push_back({first, path});
                }
                continue;
            }
            if (first == 0) {
                if (e.Size() != 0) {
                    note("the size of " + path + " goes past its chain");
                }
                continue;
            }
            if (claim(first, path, false, &length) &&
                uint64_t{e.Size()} > uint64_t{length} * geo_.ClusterBytes()) {
                note("the size of " + path + " goes past its chain");
            }
        }
    }
}

}  // namespace machine::fat
