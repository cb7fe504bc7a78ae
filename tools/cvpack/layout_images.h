// The disk images of cvpack layout --images: each disk a freshly formatted
// floppy of the layout's disk size (through the machine's own FAT module),
// its files and directories in sorted order with their dates from the
// product tree, a DOS 4 boot sector with a serial that depends only on the
// disk's contents, and a volume label, in the boot sector and the root,
// that tells the disks apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cvpack {

// One file of a disk image: its DOS path on the disk, its bytes, and the
// host file (or directory) whose modification time it takes.
struct ImageFileSpec {
    std::string dosPath;  // "LESSONS\LESSON1.DA$"
    const std::vector<uint8_t>* bytes = nullptr;
    std::filesystem::path dateFrom;
};

// The labels of disks 1 to count from their sdisks names: upper case, at
// most 11 characters, the disk number at the end where the names alone
// would repeat; a disk without a name is "DISKn".
std::vector<std::string> DiskLabels(const std::map<int, std::string>& names, int count);

// Writes the image of one disk at path (which must not exist). bytes: the
// image size (368640, 737280, 1228800 or 1474560). False with a message.
bool WriteDiskImage(const std::filesystem::path& path, long long bytes, const std::string& label,
                    const std::vector<ImageFileSpec>& files, std::string* error);

// The image size of a --disk-size name ("360k" ...), or 0 for none.
long long ImageBytesOf(const std::string& diskSizeName);

}  // namespace cvpack
