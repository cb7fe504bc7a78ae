// The host entries DOS sees and the host lookup of DOS paths (see
// host_entries.h).
//
// A component is looked up without regard to case against the host entries
// of the directory reached so far. A host entry that leads outside the
// drive's root (a symbolic link) is absent, so nothing a DOS path names can
// lie outside its drive.
#include "machine/host_entries.h"

#include <cstring>
#include <map>

#include "machine/dos_files.h"
#include "machine/host_fs.h"
#include "machine/listing_cache.h"

namespace machine::internal {

namespace {

std::string UpperString(const std::string& s) {
    std::string u = s;
    for (char& c : u) {
        c = DosUpper(c);
    }
    return u;
}

// A host entry as DOS sees it, or false when it is not visible.
bool VisibleHostEntry(const std::string& directory, const std::string& hostName,
                      const std::string& root, VisibleEntry* out) {
    std::string upper = UpperString(hostName);
    if (upper.size() >= kDosNameSize || !ValidDosName(upper.c_str(), false) ||
        IsDeviceName(upper.c_str())) {
        return false;
    }
    std::string path = directory + "/" + hostName;
    out->entryPath = path;
    host::Status status = host::Stat(path);
    if (!status.exists || (!status.isDirectory && !status.isRegular)) {
        return false;  // dangling links, devices and pipes are not files to DOS
    }
    if (status.isSymlink) {
        std::string real;
        if (!host::RealPath(path, &real) || !host::IsWithin(root, real)) {
            return false;
        }
        path = real;
    }
    std::memcpy(out->name, upper.c_str(), upper.size() + 1);
    out->hostPath = path;
    out->isDirectory = status.isDirectory;
    out->readOnly = status.isRegular && !status.writable;
    out->size = status.size;
    out->modified = static_cast<long long>(status.modified);
    return true;
}

// The visible entry called name (upper case) in a host directory.
bool FindEntry(const std::string& directory, const std::string& root, const char* name,
               VisibleEntry* out) {
    // The host entry spelt exactly as name (the form DOS creates) comes
    // first in byte order among the spellings that differ only in case,
    // since capitals sort before small letters: when it is visible it is
    // the entry the listing below would find, at the cost of a stat.
    if (VisibleHostEntry(directory, name, root, out)) {
        return true;
    }
    const std::vector<std::string>* names = DirectoryNames(directory);
    if (names == nullptr) {
        return false;
    }
    size_t length = std::strlen(name);
    for (const std::string& hostName : *names) {  // byte order: first one wins
        if (hostName.size() != length) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; same && i < length; ++i) {
            same = DosUpper(hostName[i]) == name[i];
        }
        if (same && VisibleHostEntry(directory, hostName, root, out)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int LookUpHostPath(const std::string& root, const char (*components)[kDosNameSize], int count,
                   ResolvedPath* out) {
    std::string hostDirectory = root;
    for (int i = 0; i + 1 < count; ++i) {
        VisibleEntry entry;
        if (!FindEntry(hostDirectory, root, components[i], &entry) || !entry.isDirectory) {
            return dos::kErrPathNotFound;
        }
        hostDirectory = entry.hostPath;
    }
    out->hostDirectory = hostDirectory;
    if (count == 0) {
        out->exists = true;
        out->isDirectory = true;
        out->isRoot = true;
        out->hostPath = root;
        out->entryPath = root;
        host::Status status = host::Stat(root);
        out->modified = static_cast<long long>(status.modified);
        return 0;
    }
    const char* last = components[count - 1];
    std::memcpy(out->name, last, std::strlen(last) + 1);
    VisibleEntry entry;
    if (std::strpbrk(last, "?*") == nullptr && FindEntry(hostDirectory, root, last, &entry)) {
        out->exists = true;
        out->hostPath = entry.hostPath;
        out->entryPath = entry.entryPath;
        out->isDirectory = entry.isDirectory;
        out->readOnly = entry.readOnly;
        out->size = entry.size;
        out->modified = entry.modified;
    } else {
        out->hostPath = hostDirectory + "/" + last;  // DOS creates upper-case names
        out->entryPath = out->hostPath;
    }
    return 0;
}

void ListVisible(const std::string& hostDirectory, const std::string& root,
                 std::vector<VisibleEntry>* entries) {
    entries->clear();
    const std::vector<std::string>* names = DirectoryNames(hostDirectory);
    if (names == nullptr) {
        return;
    }
    std::map<std::string, VisibleEntry> byName;
    for (const std::string& hostName : *names) {
        std::string upper = UpperString(hostName);
        if (byName.count(upper) != 0) {
            continue;  // names that differ only in case: the first one wins
        }
        VisibleEntry entry;
        if (VisibleHostEntry(hostDirectory, hostName, root, &entry)) {
            byName.emplace(upper, entry);
        }
    }
    for (auto& [name, entry] : byName) {
        entries->push_back(entry);
    }
}

bool FindVisible(const std::string& hostDirectory, const std::string& root, const char* name,
                 VisibleEntry* entry) {
    return FindEntry(hostDirectory, root, name, entry);
}

}  // namespace machine::internal
