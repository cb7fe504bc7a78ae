// The plan of cvpack layout, shared with cvinf new: the filestocopy rows of
// a script read with the installer's own reader, the product tree as the
// installer's disks would show it, every row's files packed in memory under
// the names the installer looks for, and the space a disk's files take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cvpack {

// filestocopy flags that change what is laid out.
constexpr int kFlagRename = 0x01;
constexpr int kFlagAppend = 0x02;
constexpr int kFlagSkip = 0x20;
constexpr int kFlagFlatDest = 0x40;

struct DiskGeometry {
    const char* name;
    long long freeBytes;  // a freshly formatted disk's free space
    long long cluster;
    int rootEntries;  // 0: no limit
};

// The free space DOS reports on a freshly formatted floppy of each size;
// the last, 1.44m, is the default.
extern const DiskGeometry kFloppies[4];

// 360k, 720k, 1.2m, 1.44m or a number of bytes (512-byte clusters, no root
// limit). False when text is none of these.
bool ParseDiskSize(const std::string& text, DiskGeometry* disk);

// How the files are stored: --plain patterns (upper case) and --kwaj.
struct PackChoices {
    std::vector<std::string> plain;
    bool kwaj = false;
    // Where each planned file is put as it will be stored (packed, or a copy
    // of the plain file), so that the plan holds sizes and hashes, not the
    // product's bytes.
    std::filesystem::path staging;
};

struct ScriptRow {
    int disk = 0;
    std::string name;
    std::string text;  // "" when the row has none
    int number = 0;
};

// The names the script gives the files every installation adds: the values
// of LLUMHELP_EXE and LUMHELP_HLP, "" when the script lacks one.
// And the disk numbers sdisks names.
struct ScriptFacts {
    std::string helpCopy;
    std::string helpFile;
    std::set<int> sourceDisks;
    std::map<int, std::string> diskNames;  // sdisks: each disk's name, as the prompts give it
};

// The filestocopy rows of the script, flattened, as the installer reads
// them (and, when facts is given, its names of the added files). False with
// the installer's message when it ends on the script.
bool ReadScriptRows(const std::filesystem::path& script, std::vector<ScriptRow>* rows,
                    std::string* error, ScriptFacts* facts = nullptr);

// The product tree as the installer's disks would show it: DOS paths in
// upper case ("LESSONS\LESSON1.DAT") of regular files whose every component
// is an 8.3 name, and the files of each directory.
struct ProductTree {
    std::map<std::string, std::filesystem::path> files;
    std::map<std::string, std::vector<std::string>> directories;  // "LESSONS\" -> names
};

bool ReadTree(const std::filesystem::path& root, ProductTree* tree, std::string* error);

struct PlannedFile {
    int disk = 0;
    std::string stored;          // DOS path on the disk: "LESSONS\LESSON1.DA$"
    std::string plainStored;     // where it goes when stored plain
    std::string source;          // DOS path in the tree
    std::string installed;       // DOS path below the destination directory
    std::filesystem::path host;  // the tree's file
    std::string why;             // the row, for messages
    bool packed = false;
    bool kwaj = false;
    bool keepsName = false;  // packed in KWAJ so that the installer restores the name
    bool listed = false;     // found by a wildcard or directory row's listing of the disk
    size_t length = 0;
    // What goes onto the disk: held in memory (a small file, while the plan
    // holds little), else in the staging directory.
    std::vector<uint8_t> bytes;
    std::filesystem::path staged;  // empty: bytes holds it
    size_t size = 0;               // its length
    std::string hash;              // its ContentHash
};

// The most a plan holds in memory: small files are packed there, and once
// this much is held, every other file goes through the staging directory.
constexpr size_t kPlanMemory = size_t{24} << 20;
constexpr size_t kPlanSmallFile = size_t{256} << 10;

// The bytes of a planned file as they go onto the disk.
bool StoredBytes(const PlannedFile& file, std::vector<uint8_t>* bytes);

// "filestocopy row N (D:NAME,"TEXT",F)" for messages.
std::string RowText(size_t index, const ScriptRow& row);

// Adds the files of row index to plan, each packed as it will be stored.
// False with a message naming the row when the row cannot be laid out.
bool PlanRow(size_t index, const ScriptRow& row, const PackChoices& choices,
             const ProductTree& tree, std::vector<PlannedFile>* plan, std::string* error);

// The space the files of one disk take: their clusters, the clusters of
// each sub-directory's entries (with "." and ".."), and the root's entries
// against its fixed number.
struct DiskUse {
    long long bytes = 0;
    int rootEntries = 0;
};

DiskUse MeasureDisk(const std::vector<const PlannedFile*>& files, const DiskGeometry& disk);

// True when the files fit one disk.
bool FitsDisk(const std::vector<const PlannedFile*>& files, const DiskGeometry& disk);

// The whole of a host file.
bool ReadHost(const std::filesystem::path& path, std::vector<uint8_t>* bytes);

// The parts of a DOS path: "LESSONS\" and "LESSON1.DAT".
std::string DirectoryPart(const std::string& path);
std::string LastComponent(const std::string& path);

}  // namespace cvpack
