// The plan of cvpack layout (see layout_plan.h).
#include "layout_plan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "console/text_output.h"
#include "container_writer.h"
#include "copy/path_utils.h"
#include "driver/start_up.h"
#include "host_io.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "machine/dos_names.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "layout_manifest.h"
#include "names.h"
#include "pack.h"
#include "tree_walk.h"

namespace fs = std::filesystem;

namespace cvpack {

const DiskGeometry kFloppies[4] = {
    {"360k", 362496, 1024, 112},
    {"720k", 730112, 1024, 112},
    {"1.2m", 1213952, 512, 224},
    {"1.44m", 1457664, 512, 224},
};

namespace {

// DOS wildcard matching of one name against a pattern, as the machine's
// find-first does it.
bool DosMatch(const std::string& pattern, const std::string& name) {
    return dos::NameMatches(pattern.c_str(), name.c_str());
}

}  // namespace

std::string LastComponent(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryPart(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && Upper(text.substr(text.size() - end.size())) == Upper(end);
}

// The installer restores the extension a container header stores only when
// the source name ends in '$' and the shorter of source and destination
// names is the end of the longer one.
bool RestoresName(const std::string& source, const std::string& dest) {
    if (source.empty() || source.back() != '$') {
        return false;
    }
    return source.size() <= dest.size() ? EndsWithIgnoringCase(dest, source)
                                        : EndsWithIgnoringCase(source, dest);
}

// ---- reading the script with the installer's reader ----

std::vector<ScriptRow>* RowsOut = nullptr;
ScriptFacts* FactsOut = nullptr;
bool ReadCompleted = false;

std::string VariableValue(const char* name) {
    int kind = -1;
    void* symbol = FindSymbol(name, &kind);
    if (symbol == nullptr || kind != kSymbolVariable)
        return std::string();
    const Variable* variable = static_cast<const Variable*>(symbol);
    return variable->value != nullptr ? variable->value : "";
}

void ReadRowsEntry() {
    StartUp(StartUpStep::kReadScript);
    if (Lists != nullptr && ListCount > 1) {
        InfListRow** rows = FlattenList(Lists[1]);
        for (int i = 0; rows[i] != nullptr; ++i) {
            ScriptRow row;
            row.disk = rows[i]->disk;
            row.name = rows[i]->name;
            row.text = rows[i]->text != nullptr ? rows[i]->text : "";
            row.number = rows[i]->number;
            RowsOut->push_back(row);
        }
        dos::NearFree(rows);
        if (FactsOut != nullptr) {
            FactsOut->helpCopy = VariableValue("LLUMHELP_EXE");
            FactsOut->helpFile = VariableValue("LUMHELP_HLP");
            if (Lists[0] != nullptr) {
                InfListRow** disks = FlattenList(Lists[0]);
                for (int i = 0; disks != nullptr && disks[i] != nullptr; ++i) {
                    FactsOut->sourceDisks.insert(disks[i]->disk);
                    if (disks[i]->text != nullptr && FactsOut->diskNames.count(disks[i]->disk) == 0)
                        FactsOut->diskNames[disks[i]->disk] = disks[i]->text;
                }
                dos::NearFree(disks);
            }
        }
        ReadCompleted = true;
    }
    dos::DosExit(0);
}

// The installer's message on screen line 22 after a fatal end.
std::string MessageLine() {
    std::string text = machine::ScreenText();
    size_t start = 0;
    for (int row = 0; row < 22 && start != std::string::npos; ++row) {
        start = text.find('\n', start);
        if (start != std::string::npos) {
            ++start;
        }
    }
    if (start == std::string::npos) {
        return std::string();
    }
    std::string line = text.substr(start, text.find('\n', start) - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

}  // namespace

bool ReadScriptRows(const fs::path& script, std::vector<ScriptRow>* rows, std::string* error,
                    ScriptFacts* facts) {
    ScratchDir scratch;
    if (!MakeScratchDir(fs::temp_directory_path(), "cvpack-layout-", &scratch)) {
        *error = "cannot make a scratch directory";
        return false;
    }
    std::error_code ec;
    fs::copy_file(script, scratch.dir / "SETUP.INF", ec);
    if (ec) {
        *error = script.string() + ": " + ec.message();
        return false;
    }
    machine::Config config;
    machine::DriveSpec drive;
    drive.letter = 'C';
    drive.disks.push_back(scratch.dir.string());
    config.drives.push_back(drive);
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    if (!machine::Boot(config, error)) {
        return false;
    }
    RowsOut = rows;
    FactsOut = facts;
    ReadCompleted = false;
    int code = machine::Run(ReadRowsEntry);
    RowsOut = nullptr;
    FactsOut = nullptr;
    if (!ReadCompleted) {
        std::string message = MessageLine();
        *error = script.string() + ": the installer ends with exit code " + std::to_string(code) +
                 (message.empty() ? std::string(" (the script has no filestocopy list)")
                                  : ": " + message);
        return false;
    }
    return true;
}

// ---- the product tree ----

// The tree is walked by its names as listed (tree_walk.h): a link is
// followed only to a file or directory inside the tree, and one that leads
// out of it is refused by name. Files under a name that is not 8.3 are left
// out: the installer cannot see them.
bool ReadTree(const fs::path& root, ProductTree* tree, std::string* error) {
    cvpack::TreeListing listing;
    if (!cvpack::WalkTree(root, &listing)) {
        *error = listing.problems.front();
        for (size_t i = 1; i < listing.problems.size(); ++i) {
            *error += "; " + listing.problems[i];
        }
        return false;
    }
    for (const cvpack::TreeFile& file : listing.files) {
        std::string prefix;
        bool visible = true;
        for (size_t i = 0; visible && i + 1 < file.names.size(); ++i) {
            std::string name = Upper(file.names[i]);
            visible = IsDosName(name);
            tree->directories[prefix];
            prefix += name + "\\";
        }
        std::string name = Upper(file.names.back());
        if (!visible || !IsDosName(name)) {
            continue;
        }
        if (tree->files.emplace(prefix + name, file.source).second) {
            tree->directories[prefix].push_back(name);
        }
    }
    return true;
}

// ---- the plan ----

std::string RowText(size_t index, const ScriptRow& row) {
    std::string text = "filestocopy row " + std::to_string(index + 1) + " (" +
                       std::to_string(row.disk) + ":" + row.name;
    if (!row.text.empty()) {
        text += ",\"" + row.text + "\"";
    }
    if (row.number != 0) {
        // The number is the third field: a row without a new name keeps its
        // empty second field, as it is written in the script.
        text += (row.text.empty() ? ",," : ",") + std::to_string(row.number);
    }
    return text + ")";
}

bool ReadHost(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

namespace {

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& path) {
    for (const std::string& pattern : patterns) {
        if (pattern.find('\\') != std::string::npos) {
            if (Upper(DirectoryPart(pattern)) == DirectoryPart(path) &&
                DosMatch(LastComponent(pattern), LastComponent(path))) {
                return true;
            }
        } else if (DosMatch(pattern, LastComponent(path))) {
            return true;
        }
    }
    return false;
}

// Packs a small planned file in memory: the container when it is smaller
// (or when the name depends on its header), else the file itself.
bool PackInMemory(const PackChoices& options, PlannedFile* file, std::string* error) {
    std::vector<uint8_t> data;
    if (!ReadHost(file->host, &data)) {
        *error = file->why + ": cannot read " + file->host.string();
        return false;
    }
    file->length = data.size();
    bool plain = Upper(LastComponent(file->source)) == "SETUP.INF" ||
                 MatchesAny(options.plain, file->source);
    if (!plain) {
        std::string name = LastComponent(file->source);
        size_t dot = name.find('.');
        KwajOptions kwaj;
        kwaj.length = true;
        kwaj.extension = dot == std::string::npos || dot + 1 == name.size()
                             ? std::string(" ")  // restores a name without extension
                             : name.substr(dot + 1);
        bool useKwaj = options.kwaj || file->keepsName;
        std::vector<uint8_t> packed =
            useKwaj ? PackKwaj(data.data(), data.size(), kwaj) : PackSz(data.data(), data.size());
        bool mustPack = file->keepsName && file->plainStored == file->stored;
        if (packed.size() < data.size() || mustPack) {
            file->packed = true;
            file->kwaj = useKwaj;
            file->bytes = std::move(packed);
        }
    }
    if (!file->packed) {
        file->keepsName = false;
        file->stored = file->plainStored;
        file->bytes = std::move(data);
    }
    file->size = file->bytes.size();
    file->hash = ContentHash(file->bytes.data(), file->bytes.size());
    return true;
}

bool HashStaged(PlannedFile* file, std::string* error) {
    if (!FileHash(file->staged, &file->hash)) {
        *error = file->why + ": cannot read back " + file->staged.string();
        return false;
    }
    return true;
}

// Packs one planned file into the staging directory: the container when
// it is smaller (or when the name depends on its header), else a copy of
// the file itself. Only one piece of it is in memory at a time.
bool PackPlanned(const PackChoices& options, PlannedFile* file, std::string* error) {
    std::error_code ec;
    uint64_t size = fs::file_size(file->host, ec);
    if (ec) {
        *error = file->why + ": cannot read " + file->host.string();
        return false;
    }
    if (size > kLargestExpandable) {
        *error = file->why + ": " + TooLarge(file->host.string(), size);
        return false;
    }
    // Small files are packed in memory while the plan holds little: a file
    // on the host for each of thousands of small ones would cost more than
    // the packing.
    static size_t held = 0;
    if (size <= kPlanSmallFile && held + 2 * kPlanSmallFile <= kPlanMemory) {
        if (!PackInMemory(options, file, error)) {
            return false;
        }
        held += file->bytes.size();
        return true;
    }
    // A caller that plans without laying out (cvinf) gives no directory:
    // one of the process's own serves, removed when it ends.
    static ScratchDir own;
    fs::path staging = options.staging;
    if (staging.empty()) {
        if (own.dir.empty() && !MakeScratchDir(fs::temp_directory_path(ec), "cvpack-plan-", &own)) {
            *error = file->why + ": cannot make a staging directory";
            return false;
        }
        staging = own.dir;
    }
    static size_t staged = 0;
    fs::path target = staging / ("F" + std::to_string(++staged));
    bool plain = Upper(LastComponent(file->source)) == "SETUP.INF" ||
                 MatchesAny(options.plain, file->source);
    size_t inSize = 0;
    size_t outSize = 0;
    std::string why;
    if (!plain) {
        std::string name = LastComponent(file->source);
        size_t dot = name.find('.');
        KwajOptions kwaj;
        kwaj.length = true;
        kwaj.extension = dot == std::string::npos || dot + 1 == name.size()
                             ? std::string(" ")  // restores a name without extension
                             : name.substr(dot + 1);
        bool useKwaj = options.kwaj || file->keepsName;
        PackOptions pack;
        pack.kwaj = useKwaj;
        if (!PackStream(file->host.string(), target.string(), pack, kwaj, false, &inSize,
                        &outSize, &why)) {
            *error = file->why + ": " + why;
            return false;
        }
        file->length = inSize;
        // A file its row finds only under its packed name keeps its name
        // only through the header, smaller or not.
        bool mustPack = file->keepsName && file->plainStored == file->stored;
        if (outSize < inSize || mustPack) {
            file->packed = true;
            file->kwaj = useKwaj;
            file->staged = target;
            file->size = outSize;
            return HashStaged(file, error);
        }
    }
    if (!PackStream(file->host.string(), target.string(), PackOptions{}, KwajOptions{}, true,
                    &inSize, &outSize, &why)) {
        *error = file->why + ": " + why;
        return false;
    }
    file->length = inSize;
    file->keepsName = false;
    file->stored = file->plainStored;
    file->staged = target;
    file->size = outSize;
    return HashStaged(file, error);
}

}  // namespace

bool StoredBytes(const PlannedFile& file, std::vector<uint8_t>* bytes) {
    if (file.staged.empty()) {
        *bytes = file.bytes;
        return true;
    }
    return ReadHost(file.staged, bytes) && bytes->size() == file.size;
}

namespace {

// Adds the file the tree holds at source to the plan, stored as stored.
// Two rows that lay out the same file onto one disk make one entry; two
// different files under one stored name are refused.
bool AddPlanned(std::vector<PlannedFile>* plan, PlannedFile file, std::string* error) {
    for (const PlannedFile& other : *plan) {
        if (other.disk == file.disk && other.stored == file.stored) {
            if (other.source == file.source) {
                return true;
            }
            *error = file.why + ": " + file.source + " would be stored as " + file.stored +
                     " on disk " + std::to_string(file.disk) + ", which " + other.why +
                     " already gives to " + other.source;
            return false;
        }
    }
    plan->push_back(std::move(file));
    return true;
}

// The file a row lays out, packed as the options say, unless an earlier
// row laid it out already.
bool AddRowFile(const PackChoices& options, PlannedFile file, std::vector<PlannedFile>* plan,
                std::string* error) {
    for (const PlannedFile& other : *plan) {
        if (other.disk == file.disk && other.source == file.source &&
            other.plainStored == file.plainStored && other.stored == file.stored) {
            return true;  // laid out by an earlier row already
        }
    }
    if (!PackPlanned(options, &file, error)) {
        return false;
    }
    return AddPlanned(plan, std::move(file), error);
}

// Every directory component of sub and the name mask must be 8.3.
bool CheckRowNames(const std::string& why, const std::string& sub, const std::string& mask,
                   std::string* error) {
    std::string rest = sub;
    while (!rest.empty()) {
        size_t slash = rest.find('\\');
        std::string part = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
        if (std::string problem = NameProblem(Upper(part)); !problem.empty()) {
            *error = why + ": \"" + part + "\" " + problem;
            return false;
        }
    }
    // A name the installer cannot see is never laid out: it would wait for
    // a disk holding it for ever.
    if (std::string problem = NameProblem(Upper(mask), true); !problem.empty()) {
        *error = why + ": \"" + mask + "\" " + problem;
        return false;
    }
    return true;
}

// A row that names one file (pattern, without wildcards).
bool PlanOneFile(const std::string& why, const ScriptRow& row, const std::string& pattern,
                 const PackChoices& options, const ProductTree& tree,
                 std::vector<PlannedFile>* plan, std::string* error) {
    const int flags = row.number;
    const bool renames = (flags & (kFlagRename | kFlagAppend)) != 0;
    if (renames && !row.text.empty()) {
        std::string problem = NameProblem(Upper(LastComponent(row.text)));
        if (!problem.empty()) {
            *error = why + ": the new name \"" + row.text + "\" " + problem;
            return false;
        }
    }
    auto found = tree.files.find(pattern);
    if (found == tree.files.end()) {
        *error = why + ": the product tree has no file " + pattern;
        return false;
    }
    std::string dest = renames && !row.text.empty() ? row.text : pattern;
    if ((flags & kFlagFlatDest) != 0) {
        size_t slash = dest.rfind('\\');
        if (slash != std::string::npos && slash + 1 < dest.size()) {
            dest = dest.substr(slash + 1);
        }
    }
    PlannedFile file;
    file.disk = row.disk;
    file.source = pattern;
    file.host = found->second;
    file.why = why;
    // The installer tries the packed name first and the plain one next.
    file.stored = PackedNameOf(pattern);
    file.plainStored = pattern;
    if (file.stored.empty()) {
        *error = why + ": the packed name of " + pattern + " is too long";
        return false;
    }
    file.keepsName = RestoresName(pattern, dest);
    file.installed = dest;
    return AddRowFile(options, std::move(file), plan, error);
}

// A row whose name mask (in the directory sub) holds wildcards, or that
// names a whole directory (directoryRow).
bool PlanMatchingFiles(const std::string& why, const ScriptRow& row, const std::string& pattern,
                       const std::string& sub, const std::string& mask, bool directoryRow,
                       const PackChoices& options, const ProductTree& tree,
                       std::vector<PlannedFile>* plan, std::string* error) {
    // A wildcard rename gives the found names the extension after "*.";
    // the installer ends on any other form.
    std::string newExtension;
    const bool renames = (row.number & kFlagRename) != 0;
    if (renames) {
        const std::string& text = row.text;
        if (text.size() < 2 || text[0] != '*' || text[1] != '.' || text.size() - 2 > 3 ||
            text.find_first_of("?*:.\\", 2) != std::string::npos) {
            *error = why + ": \"" + text + "\" is not a wildcard rename of the form *.EXT";
            return false;
        }
        newExtension = text.substr(1);
    }
    auto listing = tree.directories.find(sub);
    size_t matched = 0;
    if (listing != tree.directories.end()) {
        for (const std::string& name : listing->second) {
            std::string packed = PackedNameOf(name);
            std::string storedName;
            if (!packed.empty() && DosMatch(mask, packed)) {
                storedName = packed;
            } else if (DosMatch(mask, name)) {
                storedName = name;
            } else {
                continue;
            }
            ++matched;
            std::string dest = directoryRow ? storedName : sub + storedName;
            if (renames) {
                size_t mark = dest.find_last_of(".\\:");
                if (mark != std::string::npos && dest[mark] == '.') {
                    dest = dest.substr(0, mark);
                }
                dest += newExtension;
            }
            PlannedFile file;
            file.disk = row.disk;
            file.source = sub + name;
            file.host = tree.files.at(sub + name);
            file.why = why;
            file.stored = sub + storedName;
            // Stored plain, a file keeps its own name when the row finds it so.
            file.plainStored = DosMatch(mask, name) ? sub + name : sub + storedName;
            file.keepsName = storedName != name && RestoresName(sub + storedName, dest);
            // Packed, a file found under its packed name gets its own name back
            // from the header; plain, it is found under its own name.
            file.installed = renames ? dest : (directoryRow ? std::string() : sub) + name;
            file.listed = true;
            if (!AddRowFile(options, std::move(file), plan, error)) {
                return false;
            }
        }
    }
    if (matched == 0) {
        // The installer would wait for a disk holding a match for ever.
        *error = why + ": no file of the product tree matches " + pattern;
        return false;
    }
    return true;
}

}  // namespace

bool PlanRow(size_t index, const ScriptRow& row, const PackChoices& options,
             const ProductTree& tree, std::vector<PlannedFile>* plan, std::string* error) {
    std::string why = RowText(index, row);
    // The number is the row's flags; -1 (no digits) holds every bit.
    const int flags = row.number;
    if ((flags & kFlagSkip) != 0) {
        return true;  // the installer never copies it
    }
    if (row.disk < 1) {
        *error = why + ": a file to copy needs a disk number from 1";
        return false;
    }
    const bool directoryRow = !row.name.empty() && row.name.back() == '\\';
    const std::string pattern = directoryRow ? row.name + "*.*" : row.name;
    const std::string sub = DirectoryPart(pattern);
    const std::string mask = LastComponent(pattern);
    const bool wild = mask.find_first_of("*?") != std::string::npos;
    if (!CheckRowNames(why, sub, mask, error)) {
        return false;
    }
    if (!wild) {
        return PlanOneFile(why, row, pattern, options, tree, plan, error);
    }
    return PlanMatchingFiles(why, row, pattern, sub, mask, directoryRow, options, tree, plan,
                             error);
}

namespace {

// ---- the disks ----

long long RoundUp(long long bytes, long long cluster) {
    return (bytes + cluster - 1) / cluster * cluster;
}

}  // namespace

DiskUse MeasureDisk(const std::vector<const PlannedFile*>& files, const DiskGeometry& disk) {
    DiskUse use;
    std::map<std::string, int> entries;  // directory ("" the root) -> entries in it
    std::set<std::string> directories;
    for (const PlannedFile* file : files) {
        use.bytes += RoundUp(static_cast<long long>(file->size), disk.cluster);
        std::string path = file->stored;
        entries[DirectoryPart(path)] += 1;
        for (size_t slash = path.find('\\'); slash != std::string::npos;
             slash = path.find('\\', slash + 1)) {
            std::string dir = path.substr(0, slash + 1);
            if (directories.insert(dir).second) {
                entries[DirectoryPart(path.substr(0, slash))] += 1;
            }
        }
    }
    for (const std::string& dir : directories) {
        use.bytes += RoundUp((entries[dir] + 2) * 32LL, disk.cluster);
    }
    use.rootEntries = entries[""];
    return use;
}

bool FitsDisk(const std::vector<const PlannedFile*>& files, const DiskGeometry& disk) {
    DiskUse use = MeasureDisk(files, disk);
    return use.bytes <= disk.freeBytes &&
           (disk.rootEntries == 0 || use.rootEntries <= disk.rootEntries);
}

bool ParseDiskSize(const std::string& text, DiskGeometry* disk) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const DiskGeometry& floppy : kFloppies) {
        if (lower == floppy.name) {
            *disk = floppy;
            return true;
        }
    }
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *disk = DiskGeometry{"bytes", std::stoll(text), 512, 0};
    return disk->freeBytes > 0;
}

}  // namespace cvpack
