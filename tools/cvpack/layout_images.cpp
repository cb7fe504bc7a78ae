// The disk images of cvpack layout --images (see layout_images.h).
#include "layout_images.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

#include "machine/dos_time.h"
#include "machine/fat_entries.h"
#include "machine/fat_format.h"
#include "machine/fat_image_file.h"
#include "machine/fat_volume.h"

namespace fs = std::filesystem;

namespace cvpack {

namespace {

// Turns a planned disk into a FAT floppy image. DiskLabels first gives the disks labels that tell
// them apart, and ImageBytesOf turns a size name into the byte count that WriteDiskImage needs.
// WriteDiskImage builds a Node tree from the flat list of DOS paths, derives a repeatable serial
// from label and contents, then creates, formats and mounts the image. WriteTree fills the mounted
// volume depth first, and a final Commit ends the work. The Node tree points into the caller's
// file list and byte vectors, so these must stay in place during the call.
constexpr size_t kLabelSize = 11;

// A label keeps letters, digits, blanks and the characters DOS allows in
// names; anything else becomes '_'.
std::string LabelText(const std::string& name) {
    std::string out;
    for (char c : name) {
        char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        // The test for 0 is needed because strchr also finds the terminator of its string, so a
        // NUL would otherwise pass as allowed.
        bool ok = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' ||
                  (u != 0 && std::strchr("!#$%&'()-@^_`{}~", u) != nullptr);
        out += ok ? u : '_';
    }
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The packed DOS date and time of a host file's modification time, local
// time, in two-second steps, 1980 at the earliest.
void DosStamp(const fs::path& path, uint16_t* date, uint16_t* time) {
    std::error_code ec;
    fs::file_time_type when = fs::last_write_time(path, ec);
    std::time_t host = 0;
    if (!ec) {
        // The file clock and the system clock may count from different epochs, so the file's age
        // against one "now" is applied to the other. If the time could not be read, host stays 0
        // and the stamp is that of the epoch as PackDosTime packs it.
        auto system = std::chrono::time_point_cast<std::chrono::seconds>(
            when - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
        host = std::chrono::system_clock::to_time_t(system);
    }
    machine::internal::PackDosTime(host, date, time);
}

// The directories and files of a disk as a sorted tree.
struct Node {
    std::map<std::string, Node> children;  // byte order: sorted names
    const ImageFileSpec* file = nullptr;   // null: a directory
    fs::path dateFrom;
};

// Writes the children of node into the directory at cluster dir and calls itself for each
// subdirectory. It stops at the first failure with a message naming the entry; what was written
// before stays in the volume, uncommitted.
bool WriteTree(machine::fat::Volume& volume, uint32_t dir, const Node& node, std::string* error) {
    for (const auto& [name, child] : node.children) {
        char n11[11];
        if (!machine::fat::ToName11(name.c_str(), n11)) {
            *error = name + ": not an 8.3 name";
            return false;
        }
        uint16_t date = 0;
        uint16_t time = 0;
        DosStamp(child.dateFrom, &date, &time);
        machine::fat::DirEntry entry;
        // The directory entry must exist before its contents, since its start cluster is where the
        // recursion writes them.
        if (child.file == nullptr) {
            if (machine::fat::MakeDirectory(volume, dir, n11, date, time, &entry) !=
                machine::fat::FatError::kNone) {
                *error = name + ": no room for the directory";
                return false;
            }
            if (!WriteTree(volume, entry.Cluster(), child, error)) {
                return false;
            }
            continue;
        }
        // 0x20 is the FAT archive attribute, which marks an ordinary file.
        if (machine::fat::CreateEntry(volume, dir, n11, 0x20, date, time, &entry) !=
            machine::fat::FatError::kNone) {
            *error = name + ": no room in its directory";
            return false;
        }
        const std::vector<uint8_t>& bytes = *child.file->bytes;
        // An empty file needs no more than its directory entry. For others a count short of the
        // full size means that the disk ran out of room.
        if (!bytes.empty() &&
            volume.WriteFile(&entry, 0, bytes.data(), static_cast<uint32_t>(bytes.size())) !=
                static_cast<long>(bytes.size())) {
            *error = name + ": no room on the disk";
            return false;
        }
    }
    return true;
}

}  // namespace

// These are whole image sizes, 360 * 1024 = 368640 for "360k", and so larger than the freeBytes of
// kFloppies, which count the room for files. The match is exact, in lower case; a disk size given
// as plain bytes has the name "bytes" and gets 0.
long long ImageBytesOf(const std::string& diskSizeName) {
    if (diskSizeName == "360k")
        return 368640;
    if (diskSizeName == "720k")
        return 737280;
    if (diskSizeName == "1.2m")
        return 1228800;
    if (diskSizeName == "1.44m")
        return 1474560;
    return 0;
}

// Works in two passes: the first settles a full-length name for each disk, the second cuts it to
// 11 characters and adds numbers. Repeats can be seen only once all the names are known.
std::vector<std::string> DiskLabels(const std::map<int, std::string>& names, int count) {
    std::vector<std::string> plain;
    for (int disk = 1; disk <= count; ++disk) {
        auto it = names.find(disk);
        std::string label = it == names.end() ? std::string() : LabelText(it->second);
        if (Trimmed(label).empty()) {
            label = "DISK" + std::to_string(disk);
        }
        plain.push_back(label);
    }
    std::vector<std::string> labels;
    for (int disk = 1; disk <= count; ++disk) {
        const std::string& name = plain[static_cast<size_t>(disk - 1)];
        std::string cut = Trimmed(name.substr(0, kLabelSize));
        bool repeats = false;
        // Compares the cut names, not the full ones: "LEARNING LUMEN DISK 1" and "LEARNING LUMEN
        // DISK 2" differ, yet both cut to "LEARNING LU". The names in plain are never altered
        // here, so each disk of a repeating group finds the repeat and gets its number.
        for (int other = 1; other <= count; ++other) {
            if (other != disk &&
                Trimmed(plain[static_cast<size_t>(other - 1)].substr(0, kLabelSize)) == cut) {
                repeats = true;
            }
        }
        if (repeats) {
            std::string number = std::to_string(disk);
            std::string room = name.substr(0, kLabelSize - number.size());
            // "LEARNING LUMEN DISK 1" cut to the room the number leaves.
            if (room.size() == kLabelSize - number.size()) {
                // The name fills its room, so the number follows directly: for disk 1 the room is
                // 10 characters and "LEARNING L" becomes "LEARNING L1".
                cut = room + number;
            } else {
                // A short name has space for a blank before the number: "LUMEN" on disks 1 and 2
                // becomes "LUMEN 1" and "LUMEN 2".
                cut = Trimmed(room) +
                      (Trimmed(room).size() + 1 + number.size() <= kLabelSize ? " " : "") + number;
            }
        }
        labels.push_back(cut);
    }
    return labels;
}

bool WriteDiskImage(const fs::path& path, long long bytes, const std::string& label,
                    const std::vector<ImageFileSpec>& files, std::string* error) {
    machine::fat::Geometry g;
    // Checked before anything is created, so an unsupported size leaves no file behind.
    if (!machine::fat::FloppyGeometry(bytes, &g)) {
        *error = "no floppy format of " + std::to_string(bytes) + " bytes";
        return false;
    }
    Node root;
    std::string seed = label;
    for (const ImageFileSpec& file : files) {
        Node* at = &root;
        size_t start = 0;
        // The number of backslashes is the number of directories above the file, and so the number
        // of parent steps from the host file up to the one matching the first directory.
        size_t depth =
            static_cast<size_t>(std::count(file.dosPath.begin(), file.dosPath.end(), '\\'));
        for (size_t slash = file.dosPath.find('\\'); slash != std::string::npos;
             slash = file.dosPath.find('\\', start)) {
            // Indexing creates the directory on first use and finds it again later. The first file
            // below a directory decides its date. For "A\B\F" depth starts at 2: A takes the host
            // path two levels up, then B the one a single level up.
            Node& dir = at->children[file.dosPath.substr(start, slash - start)];
            if (dir.dateFrom.empty()) {
                // The tree's directory at the same depth as this one.
                fs::path from = file.dateFrom;
                for (size_t up = 0; up < depth; ++up) {
                    from = from.parent_path();
                }
                dir.dateFrom = from;
            }
            --depth;
            at = &dir;
            start = slash + 1;
        }
        Node& leaf = at->children[file.dosPath.substr(start)];
        leaf.file = &file;
        leaf.dateFrom = file.dateFrom;
        // Path, size and a checksum of the contents go into the seed in the order of files, so the
        // same list in another order gives another seed. Modification times stay out of it.
        seed += "\n" + file.dosPath + " " + std::to_string(file.bytes->size()) + " " +
                std::to_string(machine::fat::DeterministicSerial(
                    std::string(file.bytes->begin(), file.bytes->end())));
    }
    auto image = std::make_unique<machine::fat::ImageFile>();
    if (!image->CreateNew(path.string(), bytes, error)) {
        return false;
    }
    machine::fat::FormatOptions options;
    std::memset(options.label, ' ', sizeof options.label);
    // The label field is padded with blanks and has no terminator; the limit keeps a longer label
    // from running past 11 characters.
    std::memcpy(options.label, label.data(), std::min(label.size(), kLabelSize));
    options.serial = machine::fat::DeterministicSerial(seed);
    // The label entry takes the date of the newest file on the disk.
    uint16_t newestDate = 0;
    uint16_t newestTime = 0;
    for (const ImageFileSpec& file : files) {
        uint16_t d = 0;
        uint16_t t = 0;
        DosStamp(file.dateFrom, &d, &t);
        // A packed DOS date holds year, month and day from the high bits down, and the time
        // likewise hours to seconds, so plain number comparison is comparison by age. Without
        // files both stay 0.
        if (d > newestDate || (d == newestDate && t > newestTime)) {
            newestDate = d;
            newestTime = t;
        }
    }
    options.date = newestDate;
    options.time = newestTime;
    if (!machine::fat::FormatImage(*image, g, options)) {
        *error = path.string() + ": cannot format";
        return false;
    }
    machine::fat::Volume volume;
    std::string why;
    // The volume takes over the image here; image is empty afterwards and must not be used again.
    if (!volume.Mount(std::move(image), &why)) {
        *error = path.string() + ": " + why;
        return false;
    }
    // Commit runs only after the whole tree was written. A failing Commit gives no message of its
    // own, which is why the empty text is filled in below; this relies on the caller passing error
    // in empty.
    if (!WriteTree(volume, machine::fat::kRootDirectory, root, error) || !volume.Commit()) {
        if (error->empty()) {
            *error = path.string() + ": cannot write";
        }
        *error = path.string() + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace cvpack
