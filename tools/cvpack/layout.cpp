// cvpack layout: reads a script's filestocopy list with the installer's own
// reader (inside a virtual DOS machine), finds every file a row names in the
// product tree, and writes DIST/DISK1 ... DISKn: each file on the disk its
// row gives, packed under the name the installer looks for, SETUP.INF plain
// on disk 1. Everything is planned, packed and checked in memory first; a
// refusal writes nothing, and the disks are put in place only when all of
// them are complete.
#include "layout.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "hand_over_checks.h"
#include "host_io.h"
#include "layout_images.h"
#include "layout_manifest.h"
#include "layout_plan.h"
#include "names.h"
#include "report.h"
#include "tree_walk.h"

namespace fs = std::filesystem;

namespace cvpack {

// The --help branch of TakeLayoutOptions prints "usage: " itself and then this text from its
// eighth character on, so the first line must start with at least the seven blanks that "usage: "
// is long. With fewer, the start of the command name would be cut off.
const char kLayoutUsage[] =
    "       cvpack layout SETUP.INF PRODUCT DIST [--disk-size SIZE]\n"
    "                     [--plain PATTERN]... [--kwaj] [--images] [--dry-run]\n"
    "                     [--force]\n";

// What is promised here is kept in other places and has to change with them: the options in
// LayoutOptionSpecs and TakeLayoutOptions, the default size in LayoutOptions, the refusals in
// CheckDistPlace, CheckPlannedNames, MeasureDisks and ReplaceDisks.
const char kLayoutHelp[] =
    "layout   writes the distribution disks DIST/DISK1 ... DISKn for the script\n"
    "         SETUP.INF from the product tree PRODUCT (the files as installed):\n"
    "         every file a filestocopy row names goes onto the disk of its row,\n"
    "         packed under its packed name (LLUM.EXE as LLUM.EX$), or plain\n"
    "         under its own name when packing does not make it smaller. A\n"
    "         wildcard row finds the tree's files whose packed or own name it\n"
    "         matches; a file it can only find under its own name (*.PIC) is\n"
    "         packed under that name. A file whose packed name the installer\n"
    "         would keep (a whole-directory row, a wildcard without a rename)\n"
    "         gets a KWAJ header holding its extension, which the installer\n"
    "         restores. SETUP.INF is never packed and goes plain onto disk 1.\n"
    "         Each disk is checked against the disk size (default 1.44m).\n"
    "         A file the tree lacks, a name that is not 8.3 or is a device's\n"
    "         (AUX.TXT, NUL: the installer cannot see it), a full disk (named\n"
    "         with what it holds), a row on a disk sdisks does not name, and a\n"
    "         file the installer would find under another file's packed name\n"
    "         are refused, naming the row, and nothing is written; DIST may not\n"
    "         be, lie inside or hold PRODUCT. DIST/cvpack-layout.manifest lists\n"
    "         every directory and file the layout wrote, with sizes and hashes:\n"
    "         a later layout replaces the disks, and removes stale disks of more\n"
    "         than it writes, only where every entry is as the manifest lists\n"
    "         it; anything else under those disks (a file put there by hand, a\n"
    "         file changed since, every file when there is no manifest) is\n"
    "         refused, named, before anything is written. One layout at a time\n"
    "         writes into DIST (DIST/cvpack-layout.lock).\n"
    "         --disk-size  360k, 720k, 1.2m, 1.44m (the free space and cluster\n"
    "                      size of a formatted floppy) or a number of bytes\n"
    "         --plain      files whose name (or path, with a '\\') matches the\n"
    "                      DOS wildcard PATTERN are stored plain; repeatable\n"
    "         --kwaj       KWAJ containers (with the length and the extension)\n"
    "                      instead of \"SZ \"\n"
    "         --images     writes DIST/DISK1.IMG ... DISKn.IMG instead of the\n"
    "                      directories: each a freshly formatted floppy of the\n"
    "                      disk size (360k, 720k, 1.2m, 1.44m) holding what the\n"
    "                      directory would, in sorted order, with the tree's\n"
    "                      dates and a volume label from the disk's sdisks name\n"
    "                      (which takes one of the root's entries)\n"
    "         --dry-run    prints the plan (disk, name, plain or packed, bytes)\n"
    "                      and writes nothing\n"
    "         --force      replaces and removes what is foreign or changed under\n"
    "                      the disks, naming each entry removed\n";

namespace {

// TakeLayoutOptions fills this from the command line, except for two members that RunLayout sets
// later: diskNames once the script is read, and pack.staging once the scratch directory exists.
// The steps after planning take it as const.
struct LayoutOptions {
    fs::path script;
    fs::path product;
    fs::path dist;
    // A copy of the table's entry, which lets TakeLayoutOptions lower its rootEntries for --images
    // without touching the table. The help promises 1.44m as the default, so this index has to
    // follow when the table's order changes.
    DiskGeometry disk = kFloppies[3];
    PackChoices pack;
    bool dryRun = false;
    bool force = false;
    bool images = false;
    // Taken from the script's facts; WriteImages makes the volume labels from it.
    std::map<int, std::string> diskNames;
};

// One test at the end covers every step: a failed open or write leaves the stream in a failed
// state. The close has to come before the test, because buffered bytes may reach the disk only
// then and a full disk would otherwise go unnoticed.
bool WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Splits at each backslash and joins the parts with the host's own separator, since a backslash is
// an ordinary name character on some hosts. "SUB\A.EX$" below DISK2 becomes DISK2/SUB/A.EX$; a
// name without a backslash skips the loop and is appended whole.
fs::path HostPath(const fs::path& diskDir, const std::string& dosPath) {
    fs::path out = diskDir;
    size_t start = 0;
    for (size_t slash = dosPath.find('\\'); slash != std::string::npos;
         slash = dosPath.find('\\', start)) {
        out /= dosPath.substr(start, slash - start);
        start = slash + 1;
    }
    return out / dosPath.substr(start);
}

// "1 byte", "23,718 bytes".
std::string ByteCount(long long bytes) {
    return Thousands(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// A full disk named by what it holds and what does not fit on it:
// "disk 1 holds SETUP.INF, 23,718 bytes (24,064 with its clusters), over
// 20,000", or "... and LESSON2.DAT of filestocopy row 4 (...) does not fit".
std::string DescribeFull(int disk, const std::vector<const PlannedFile*>& before,
                         const PlannedFile* next, const DiskGeometry& geometry) {
    // Keeps the message short on a disk with many files; the byte sum below still takes in every
    // file, named or not.
    constexpr size_t kNamesShown = 6;
    // A file that does not fit even an empty disk is named as what it holds.
    std::vector<const PlannedFile*> files = before;
    if (files.empty() && next != nullptr) {
        files.push_back(next);
        next = nullptr;
    }
    std::string names;
    long long bytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        bytes += static_cast<long long>(files[i]->size);
        if (i < kNamesShown) {
            // Three files read "A, B and C". With eight files none of the six shown is the last,
            // so commas join them all and the line after the loop adds " and 2 more".
            names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i]->stored;
        }
    }
    if (files.size() > kNamesShown) {
        names += " and " + std::to_string(files.size() - kNamesShown) + " more";
    }
    // Two sums are told side by side: bytes is the plain total of the file sizes, use.bytes what
    // they occupy on this geometry. A disk can be full by the second while the first still looks
    // small enough.
    DiskUse use = MeasureDisk(files, geometry);
    std::string space = "(" + Thousands(use.bytes) + " with its clusters and directories";
    // A geometry with rootEntries 0 is treated as having no limit on the root, here and in tooMany
    // below.
    if (geometry.rootEntries != 0) {
        space += ", " + std::to_string(use.rootEntries) + " of " +
                 std::to_string(geometry.rootEntries) + " root entries";
    }
    space += ")";
    std::string text = "disk " + std::to_string(disk) + " holds " + names + ", " + ByteCount(bytes);
    // No further file to blame: what the disk holds is already too much, and the last file held
    // gives the row. The script's entry from MeasureDisks has an empty why, so its message starts
    // at "disk 1". files is not empty here, as MeasureDisks passes either a held file or a next
    // one.
    if (next == nullptr) {
        const std::string why = files.back()->why;
        return (why.empty() ? "" : why + ": ") + text + ", over " + Thousands(geometry.freeBytes) +
               " " + space;
    }
    text += " " + space;
    // Measures once more with the refused file added, to find which limit it breaks. When both the
    // root entries and the bytes are exceeded, the root entries are named.
    std::vector<const PlannedFile*> with = files;
    with.push_back(next);
    DiskUse after = MeasureDisk(with, geometry);
    bool tooMany = geometry.rootEntries != 0 && after.rootEntries > geometry.rootEntries;
    return next->why + ": " + text + ", and " + next->stored + " (" +
           ByteCount(static_cast<long long>(next->size)) + ") does not fit: " +
           (tooMany ? "one root entry more than the " + std::to_string(geometry.rootEntries) +
                          " a disk of this size takes"
                    : Thousands(after.bytes) + " bytes, over " + Thousands(geometry.freeBytes));
}

// The number of a "DISKn" directory at DIST's top, or 0.
int DiskNumberOf(const std::string& dir) {
    // Four letters and one to five digits: the length limit keeps number at 99999 or less, so the
    // sum below cannot overflow an int.
    if (dir.size() < 5 || dir.compare(0, 4, "DISK") != 0 || dir.size() > 9) {
        return 0;
    }
    int number = 0;
    for (size_t i = 4; i < dir.size(); ++i) {
        // A slash ends here too, so a manifest entry such as "DISK1/SUB" gives 0 and only the top
        // directory itself counts as a disk. "DISK12" gives 1, then 1 * 10 + 2 = 12.
        if (dir[i] < '0' || dir[i] > '9') {
            return 0;
        }
        number = number * 10 + (dir[i] - '0');
    }
    return number;
}

// Enters one stored file into the manifest under its path relative to DIST, with forward slashes
// on every host, along with each directory between top and the file. For top "DISK2" and
// "SUB\A.EX$" that is the directory "DISK2/SUB" and the file "DISK2/SUB/A.EX$". The top directory
// itself is not entered here; WriteDisks does that.
void Record(Manifest* manifest, const std::string& top, const std::string& dosPath, size_t size,
            const std::string& hash) {
    std::string relative = top;
    size_t start = 0;
    for (size_t slash = dosPath.find('\\'); slash != std::string::npos;
         slash = dosPath.find('\\', start)) {
        relative += "/" + dosPath.substr(start, slash - start);
        manifest->directories.insert(relative);
        start = slash + 1;
    }
    manifest->files[relative + "/" + dosPath.substr(start)] = ManifestFile{size, hash};
}

// Removes what the disks being replaced were (a directory or an image), as
// the manifest listed them.
bool RemoveReplaced(const LayoutOptions& options, const std::set<int>& replaced,
                    std::string* error) {
    // Deletes whole directories without looking into them, so it relies on ReplaceDisks having
    // compared their contents with the manifest, or on --force. Call it only when the new disks
    // are complete in staging: an error here may come after some old disks are gone, which is why
    // its messages do not end in "nothing written".
    std::error_code ec;
    for (int disk : replaced) {
        // Both forms are tried for each disk, so a layout with --images also clears the
        // directories of one without it, and the other way round.
        for (const std::string& name :
             {"DISK" + std::to_string(disk), "DISK" + std::to_string(disk) + ".IMG"}) {
            fs::path final = options.dist / name;
            // A path that does not exist is no error for remove_all, so the form that was never
            // written passes quietly.
            fs::remove_all(final, ec);
            if (ec) {
                *error = final.string() + ": " + ec.message();
                return false;
            }
        }
    }
    return true;
}

// The images of --images: each disk's image made in the staging directory,
// then put in place as DISKn.IMG.
bool WriteImages(const LayoutOptions& options, int diskCount, const std::vector<PlannedFile>& plan,
                 const std::vector<uint8_t>& script, const std::set<int>& replaced,
                 const ScratchDir& staging, Manifest* written, std::string* error) {
    std::error_code ec;
    // Not 0 here: TakeLayoutOptions has refused --images for a disk size without an image format.
    long long bytes = ImageBytesOf(options.disk.name);
    std::vector<std::string> labels = DiskLabels(options.diskNames, diskCount);
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::vector<ImageFileSpec> files;
        if (disk == 1) {
            files.push_back({"SETUP.INF", &script, options.script});
        }
        // One disk's files at a time, read back from the staging directory.
        std::vector<std::vector<uint8_t>> contents;
        // files keeps pointers to the elements of contents, so contents must not reallocate while
        // it grows. Each planned file adds one element at most, which makes plan.size() enough;
        // without the reserve, a later emplace_back could leave earlier pointers dangling.
        contents.reserve(plan.size());
        for (const PlannedFile& file : plan) {
            if (file.disk == disk) {
                // A file without a staged copy still has its bytes in the plan, which outlives
                // this call, so they are pointed to directly instead of being copied.
                if (file.staged.empty()) {
                    files.push_back({file.stored, &file.bytes, file.host});
                    continue;
                }
                contents.emplace_back();
                if (!StoredBytes(file, &contents.back())) {
                    *error = file.staged.string() + ": cannot read back; nothing written";
                    return false;
                }
                files.push_back({file.stored, &contents.back(), file.host});
            }
        }
        std::string name = "DISK" + std::to_string(disk) + ".IMG";
        fs::path image = staging.dir / name;
        if (!WriteDiskImage(image, bytes, labels[static_cast<size_t>(disk - 1)], files, error)) {
            *error += "; nothing written";
            return false;
        }
        // The manifest entry is made from the image as it reads back from the disk, not from what
        // was meant to be written, because a later layout compares the file itself with that
        // entry.
        std::vector<uint8_t> made;
        if (!ReadHost(image, &made)) {
            *error = image.string() + ": cannot read back; nothing written";
            return false;
        }
        written->files[name] = ManifestFile{made.size(), ContentHash(made.data(), made.size())};
    }
    // Every image is complete in staging by now. Up to this point a failure leaves the old disks
    // untouched.
    if (!RemoveReplaced(options, replaced, error)) {
        return false;
    }
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::string name = "DISK" + std::to_string(disk) + ".IMG";
        fs::rename(staging.dir / name, options.dist / name, ec);
        if (ec) {
            *error = (options.dist / name).string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Writes every disk into a staging directory inside DIST, then removes the
// disks being replaced (their entries were checked against the manifest)
// and moves each new disk into place. written gets the new manifest.
bool WriteDisks(const LayoutOptions& options, int diskCount, const std::vector<PlannedFile>& plan,
                const std::vector<uint8_t>& script, const std::set<int>& replaced,
                Manifest* written, std::string* error) {
    std::error_code ec;
    ScratchDir staging;
    // Staging lies inside DIST and not in the system's temporary directory, so that the final step
    // is a rename within one file system; a rename cannot move a directory from one file system to
    // another.
    if (!MakeScratchDir(options.dist, ".cvpack-layout-", &staging)) {
        *error = options.dist.string() + ": cannot write here; nothing written";
        return false;
    }
    // The image path branches off before any DISKn directory is made, and borrows staging, which
    // stays alive until WriteImages returns.
    if (options.images) {
        return WriteImages(options, diskCount, plan, script, replaced, staging, written, error);
    }
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::string top = "DISK" + std::to_string(disk);
        fs::path dir = staging.dir / top;
        fs::create_directory(dir, ec);
        if (ec) {
            *error = dir.string() + ": " + ec.message() + "; nothing written";
            return false;
        }
        // Entered here because Record adds only directories below the top one, and because a disk
        // that no row uses has no file to record but still gets its directory.
        written->directories.insert(top);
    }
    // DISK1 exists at this point because diskCount is at least 1: RunLayout starts it there even
    // when no row names a disk.
    fs::path scriptOut = staging.dir / "DISK1" / "SETUP.INF";
    if (!WriteFileBytes(scriptOut, script)) {
        *error = scriptOut.string() + ": cannot write; nothing written";
        return false;
    }
    Record(written, "DISK1", "SETUP.INF", script.size(), ContentHash(script.data(), script.size()));
    // Comes after the bytes are written, since writing the file would give it a new time again.
    KeepTime(options.script, scriptOut);
    for (const PlannedFile& file : plan) {
        std::string top = "DISK" + std::to_string(file.disk);
        fs::path target = HostPath(staging.dir / top, file.stored);
        fs::create_directories(target.parent_path(), ec);
        // The planned bytes come from one of two places: memory when staged is empty, else a file
        // in the packing directory. A failed write is turned into an error code so that the single
        // test below handles both ways.
        if (!ec && file.staged.empty() && !WriteFileBytes(target, file.bytes)) {
            ec = std::make_error_code(std::errc::io_error);
        } else if (!ec && !file.staged.empty()) {
            fs::copy_file(file.staged, target, fs::copy_options::overwrite_existing, ec);
        }
        // The size is compared with the plan because MeasureDisks checked the disk with that
        // number and the manifest is about to record it. If file_size itself fails, it returns the
        // largest value of its type, which does not match either.
        if (ec || fs::file_size(target, ec) != file.size) {
            *error = target.string() + ": cannot write; nothing written";
            return false;
        }
        Record(written, top, file.stored, file.size, file.hash);
        // The installer gives each installed file the date of its source.
        KeepTime(file.host, target);
    }
    // The old disks must go before the renames: a directory cannot be renamed onto one that still
    // holds files.
    if (!RemoveReplaced(options, replaced, error)) {
        return false;
    }
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::string name = "DISK" + std::to_string(disk);
        fs::path final = options.dist / name;
        fs::rename(staging.dir / name, final, ec);
        if (ec) {
            *error = final.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

int LayoutUsageError(const std::string& message) {
    return UsageError("layout: " + message);
}

// A refusal of the layout command, before anything was written.
int RefuseLayout(const std::string& message) {
    return Refuse("layout: " + message);
}

// The layout command's options and operands from the parsed command line:
// 0, -1 after the help is printed, or the exit code after the usage error.
int TakeLayoutOptions(const command_line::Parsed& parsed, LayoutOptions* options) {
    // Options are taken in the order given, so --help ends the run with success only if no option
    // before it was refused.
    for (const command_line::Option& option : parsed.options) {
        const std::string& name = option.name;
        if (name == "--help") {
            // The usage lines stand indented under cvpack's own "usage: ".
            std::fputs("usage: ", stdout);
            std::fputs(kLayoutUsage + std::strlen("usage: "), stdout);
            std::fputs(kLayoutHelp, stdout);
            return -1;
        }
        // A value can be present and still be empty; it is refused here, before the wildcard list
        // or ParseDiskSize gets it.
        if ((name == "--disk-size" || name == "--plain") && option.value.empty()) {
            return LayoutUsageError(option.typed + " needs a value");
        }
        if (name == "--plain") {
            options->pack.plain.push_back(Upper(option.value));
        } else if (name == "--disk-size") {
            if (!ParseDiskSize(option.value, &options->disk)) {
                return LayoutUsageError("--disk-size takes 360k, 720k, 1.2m, 1.44m or bytes");
            }
        } else if (name == "--kwaj") {
            options->pack.kwaj = true;
        } else if (name == "--images") {
            options->images = true;
        } else if (name == "--dry-run") {
            options->dryRun = true;
        } else if (name == "--force") {
            options->force = true;
        } else {
            return LayoutUsageError("takes no " + option.typed);
        }
    }
    // Tested after the loop, because --disk-size may follow --images on the command line. A size
    // given as a number of bytes has no floppy image to go with it.
    if (options->images && ImageBytesOf(options->disk.name) == 0) {
        return LayoutUsageError("--images takes a --disk-size of 360k, 720k, 1.2m or 1.44m");
    }
    // Also has to wait until the loop is done, as a later --disk-size sets the geometry anew. From
    // here on each fit check and message works with the lowered number.
    if (options->images) {
        options->disk.rootEntries -= 1;  // the label entry takes one of the root's
    }
    const std::vector<std::string>& operands = parsed.operands;
    if (operands.size() != 3) {
        return LayoutUsageError("takes SETUP.INF, PRODUCT and DIST");
    }
    options->script = operands[0];
    options->product = operands[1];
    options->dist = operands[2];
    std::error_code ec;
    // A missing or unreadable script is a usage error, as in cvinf and cvsetup.
    if (std::string input = command_line::InputProblem(operands[0]); !input.empty()) {
        return LayoutUsageError(input);
    }
    // The error_code forms return false instead of throwing when the path cannot be examined. DIST
    // gets no such test, because it need not exist yet; ReplaceDisks creates it.
    if (!fs::is_regular_file(options->script, ec)) {
        return LayoutUsageError(options->script.string() + ": not a file");
    }
    if (!fs::is_directory(options->product, ec)) {
        return LayoutUsageError(options->product.string() + ": not a directory");
    }
    return 0;
}

// The disks are written nowhere near the tree they are made from: 0, or
// the exit code of the refusal.
int CheckDistPlace(const LayoutOptions& options) {
    // Runs before the tree is read. Both paths are resolved first, so a symbolic link or a ".."
    // cannot hide that one lies within the other.
    std::error_code ec;
    // canonical needs a path that exists, which TakeLayoutOptions has made sure of for the product
    // tree. DIST may still be missing and goes through ResolvedPath instead.
    const fs::path realProduct = fs::canonical(options.product, ec);
    const fs::path realDist = ResolvedPath(options.dist);
    // Nesting is refused in both directions: with DIST inside PRODUCT a later layout would find
    // its own disks in the tree, and with PRODUCT inside DIST the tree would lie where disks are
    // removed and replaced.
    if (PathInside(realProduct, realDist) || PathInside(realDist, realProduct)) {
        return RefuseLayout(options.dist.string() +
                            (realDist == realProduct             ? " is the product tree "
                             : PathInside(realProduct, realDist) ? " lies inside the product tree "
                                                                 : " holds the product tree ") +
                            options.product.string());
    }
    return 0;
}

// The plan's names against the installer's look-ups: 0, or the exit code
// of the refusal naming the row.
int CheckPlannedNames(const std::vector<PlannedFile>& plan) {
    // Only the top of disk 1 is reserved for the script. A product file stored as SETUP.INF on
    // another disk, or in a subdirectory of disk 1, passes this test.
    for (const PlannedFile& file : plan) {
        if (file.disk == 1 && file.stored == "SETUP.INF") {
            return RefuseLayout(file.why + ": SETUP.INF on disk 1 is the script itself");
        }
    }
    // The installer looks for a row's file under its packed name first: a
    // file stored plain must not have the packed name another file of its
    // disk is stored under (a wildcard row lists the disk instead).
    for (const PlannedFile& plain : plan) {
        if (plain.packed || plain.listed) {
            continue;
        }
        // The name tried first: the directory stays and only the last part takes its packed form.
        // With LLUM.EXE stored plain on disk 2 this is LLUM.EX$, and another file stored as
        // LLUM.EX$ on disk 2 leads to the refusal; the same name on disk 3 does not.
        std::string looked =
            DirectoryPart(plain.stored) + PackedNameOf(LastComponent(plain.stored));
        for (const PlannedFile& other : plan) {
            if (&other != &plain && other.disk == plain.disk && other.stored == looked &&
                looked != plain.stored) {
                return RefuseLayout(plain.why + ": " + plain.source + " is stored plain on disk " +
                                    std::to_string(plain.disk) +
                                    ", where the installer looks for " + "it as " + looked +
                                    " first and would find " + other.source + " (" + other.why +
                                    ") stored under that name");
            }
        }
    }
    return 0;
}

// Checks every disk before anything is written; the script on disk 1
// counts as one of its files. The first disk that is full, described, or
// ""; *uses the space each disk's files take.
std::string MeasureDisks(const LayoutOptions& options, int diskCount,
                         const std::vector<PlannedFile>& plan, const std::vector<uint8_t>& script,
                         std::vector<DiskUse>* uses) {
    // The script is in no row and so not in the plan; it is given an entry of its own to be
    // measured like the others. Its why stays empty, which DescribeFull takes to mean that there
    // is no row to name.
    PlannedFile scriptFile;
    scriptFile.disk = 1;
    scriptFile.stored = "SETUP.INF";
    scriptFile.source = "SETUP.INF";
    scriptFile.size = script.size();
    std::string overflow;
    // One slot more than there are disks, so that a disk's number is its index; slot 0 stays
    // unused.
    uses->assign(static_cast<size_t>(diskCount) + 1, DiskUse{});
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::vector<const PlannedFile*> files;
        if (disk == 1) {
            files.push_back(&scriptFile);
        }
        // The script alone may be too big for the disk. This is asked before any planned file is
        // added, so that no row is blamed for it.
        if (overflow.empty() && disk == 1 && !FitsDisk(files, options.disk)) {
            overflow = DescribeFull(disk, files, nullptr, options.disk);
        }
        for (const PlannedFile& file : plan) {
            if (file.disk != disk) {
                continue;
            }
            files.push_back(&file);
            // Testing after each file names the first one, in plan order, that goes over. Clusters
            // aside, on a disk of 20,000 bytes holding 10,000, a file of 6,000 makes 16,000 and
            // fits; the next of 5,000 makes 21,000 and is the one named.
            if (overflow.empty() && !FitsDisk(files, options.disk)) {
                // Taken off only while the message is made, which tells the files held apart from
                // the one that does not fit. It is put back because the loop goes on, and the
                // disk's use has to count all its files even when they are too many.
                files.pop_back();
                overflow = DescribeFull(disk, files, &file, options.disk);
                files.push_back(&file);
            }
        }
        (*uses)[static_cast<size_t>(disk)] = MeasureDisk(files, options.disk);
    }
    return overflow;
}

// What --dry-run prints: each disk's files, how each is stored, and the
// space used.
void PrintPlan(const LayoutOptions& options, int diskCount, const std::vector<PlannedFile>& plan,
               const std::vector<uint8_t>& script, const std::vector<DiskUse>& uses) {
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::printf("DISK%d\n", disk);
        if (disk == 1) {
            std::printf("  %-22s plain         %8zu  the script\n", "SETUP.INF", script.size());
        }
        for (const PlannedFile& file : plan) {
            if (file.disk != disk) {
                continue;
            }
            // Tests packed first, as kwaj only matters for a packed file. For those the line goes
            // on with the length before packing, so it reads "size of length".
            std::string how = !file.packed ? "plain" : file.kwaj ? "packed KWAJ" : "packed SZ";
            std::printf("  %-22s %-12s  %8zu", file.stored.c_str(), how.c_str(), file.size);
            if (file.packed) {
                std::printf(" of %zu", file.length);
            }
            std::printf("  %s%s\n", file.source.c_str(),
                        file.keepsName ? " (its extension restored from the header)" : "");
        }
        // A full disk is printed as well, since RunLayout refuses it only after the plan is out;
        // the first number can then be larger than the second.
        std::printf("  %lld of %lld bytes used\n", uses[static_cast<size_t>(disk)].bytes,
                    options.disk.freeBytes);
    }
}

// Only what an earlier layout wrote, and is still as it wrote it, is
// replaced or removed: the new disks and the stale disks the manifest lists
// past them. The exit code.
int ReplaceDisks(const LayoutOptions& options, int diskCount, const std::vector<PlannedFile>& plan,
                 const std::vector<uint8_t>& script) {
    std::error_code ec;
    std::string error;
    // No error when the directory is already there. DIST itself is made before the foreign check,
    // so a refusal further down can leave it behind, empty of disks.
    fs::create_directories(options.dist, ec);
    if (ec || !fs::is_directory(options.dist, ec)) {
        return RefuseLayout(options.dist.string() + ": cannot write here");
    }
    // Taken before the manifest is read and kept until this function returns, so the check for
    // foreign entries, the replacement and the new manifest all belong to one layout.
    LayoutLock lock(options.dist);
    if (!lock.locked()) {
        return RefuseLayout(lock.problem());
    }
    Manifest old;
    bool haveManifest = false;
    if (!ReadManifest(options.dist, &old, &haveManifest, &error)) {
        if (!options.force) {
            return RefuseLayout(error + " (--force writes a new one)");
        }
        // With --force a manifest that cannot be read lists nothing: every
        // entry of the disks is foreign, removed and named.
        old = Manifest{};
        std::fprintf(stderr, "cvpack: layout: --force: %s; it is replaced\n", error.c_str());
    }
    // Every disk number this run may remove: the ones it writes and the ones the old manifest
    // lists, as a directory or as an image. If the last layout wrote five disks and this one
    // writes three, the set is 1 to 5, and 4 and 5 go without a successor. A DISK9 that neither
    // names is left alone.
    std::set<int> disks;
    for (int disk = 1; disk <= diskCount; ++disk) disks.insert(disk);
    for (const std::string& dir : old.directories) {
        int disk = DiskNumberOf(dir);
        if (disk > 0) {
            disks.insert(disk);
        }
    }
    for (const auto& [file, listed] : old.files) {
        // Only images at DIST's top count, hence the test for a slash. "DISK4.IMG" loses its last
        // four characters and gives disk 4.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".IMG") == 0 &&
            file.find('/') == std::string::npos) {
            int disk = DiskNumberOf(file.substr(0, file.size() - 4));
            if (disk > 0) {
                disks.insert(disk);
            }
        }
    }
    // Compared before anything is staged or removed. RemoveReplaced later deletes these same disks
    // whole, so this is the point where a file put there by hand is still noticed.
    std::vector<std::string> foreign = ForeignEntries(options.dist, disks, old);
    if (!foreign.empty() && !options.force) {
        std::fprintf(stderr,
                     "cvpack: layout: the disks hold what no earlier layout wrote as it is:\n");
        for (const std::string& entry : foreign) std::fprintf(stderr, "  %s\n", entry.c_str());
        const bool one = foreign.size() == 1;
        return RefuseLayout(std::to_string(foreign.size()) + (one ? " entry" : " entries") +
                            " foreign (--force removes " + (one ? "it" : "them") + ")");
    }
    Manifest written;
    // The whole set is handed over, not just the new disks, so that the stale ones are removed in
    // the same step.
    if (!WriteDisks(options, diskCount, plan, script, disks, &written, &error)) {
        // Reported as a failure and not through RefuseLayout, because old disks may already have
        // been removed by the time WriteDisks gives up.
        std::fprintf(stderr, "cvpack: layout: %s\n", error.c_str());
        return kExitFailed;
    }
    // Reported only after WriteDisks has succeeded, so that each entry named as removed really is
    // gone.
    for (const std::string& entry : foreign) {
        std::fprintf(stderr, "cvpack: layout: --force: removed %s\n", entry.c_str());
    }
    for (int disk : disks) {
        if (disk > diskCount) {
            std::fprintf(stderr, "cvpack: layout: removed %s, a disk of an earlier layout\n",
                         (options.dist / ("DISK" + std::to_string(disk))).string().c_str());
        }
    }
    // Written last, when every disk it lists is in place. It holds this run's entries alone, so
    // disks removed above drop out of it.
    if (!WriteManifest(options.dist, written, &error)) {
        std::fprintf(stderr, "cvpack: layout: %s\n", error.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

// The table the command line is parsed by. A name added here also needs a branch in
// TakeLayoutOptions, or it ends there as "takes no ...". The last field is a second spelling, or
// null for none. The list is built on the first call and lives as long as the program, so the
// reference stays valid.
const std::vector<command_line::OptionRule>& LayoutOptionSpecs() {
    static const std::vector<command_line::OptionRule> rules = {
        {"--help", command_line::ValueKind::kNone, "-h"},
        {"--disk-size", command_line::ValueKind::kRequired, nullptr},
        {"--plain", command_line::ValueKind::kRequired, nullptr},
        {"--kwaj", command_line::ValueKind::kNone, nullptr},
        {"--images", command_line::ValueKind::kNone, nullptr},
        {"--dry-run", command_line::ValueKind::kNone, nullptr},
        {"--force", command_line::ValueKind::kNone, nullptr},
    };
    return rules;
}

// Goes from checks that need nothing but paths to those that need the whole plan, and returns an
// exit code at the first refusal. The plan refers to files in the packing directory, which
// therefore has to live until ReplaceDisks returns; DIST is not touched before that call.
int RunLayout(const command_line::Parsed& parsed) {
    LayoutOptions options;
    if (int stop = TakeLayoutOptions(parsed, &options); stop != 0) {
        // -1 means that the help was printed, which is a success; a positive value is already the
        // exit code.
        return stop < 0 ? kExitOk : stop;
    }

    if (int refused = CheckDistPlace(options); refused != 0) {
        return refused;
    }

    std::string error;
    std::vector<uint8_t> script;
    // The raw bytes are what goes onto disk 1 unchanged and what its space is measured by.
    // ReadScriptRows opens the script by its path on its own for the rows.
    if (!ReadHost(options.script, &script)) {
        return RefuseLayout(options.script.string() + ": cannot read");
    }
    std::vector<ScriptRow> rows;
    ScriptFacts facts;
    if (!ReadScriptRows(options.script, &rows, &error, &facts)) {
        return RefuseLayout(error);
    }
    options.diskNames = facts.diskNames;
    ProductTree tree;
    if (!ReadTree(options.product, &tree, &error)) {
        return RefuseLayout(error);
    }
    // The files as they will be stored wait here, not in memory, until the
    // whole plan is checked; removed on every way out.
    ScratchDir packing;
    std::error_code tempError;
    if (!MakeScratchDir(fs::temp_directory_path(tempError), "cvpack-layout-", &packing)) {
        return RefuseLayout(std::string("cannot make a staging directory: ") +
                            std::strerror(errno));
    }
    // Has to be set before the first PlanRow, which is given the directory through options.pack.
    options.pack.staging = packing.dir;
    std::vector<PlannedFile> plan;
    // Starts at 1 and not 0, because disk 1 is made for the script even when no row puts a file on
    // a disk.
    int diskCount = 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!PlanRow(i, rows[i], options.pack, tree, &plan, &error)) {
            return RefuseLayout(error);
        }
        // A row with the skip flag still goes through PlanRow, but needs no name in sdisks and
        // does not raise the number of disks.
        if ((rows[i].number & kFlagSkip) == 0) {
            if (facts.sourceDisks.count(rows[i].disk) == 0) {
                return RefuseLayout(
                    RowText(i, rows[i]) + ": sdisks names no disk " + std::to_string(rows[i].disk) +
                    "; the installer would end with \"Name for disk " +
                    std::to_string(rows[i].disk) + " missing from SETUP.INF\" (exit code 30)");
            }
            // The highest disk number, not how many disks are in use: rows on disks 1 and 3 alone
            // give 3, and disk 2 is made without files.
            diskCount = std::max(diskCount, rows[i].disk);
        }
    }
    // Waits for the complete plan, since the two files that clash may come from any two rows.
    if (int refused = CheckPlannedNames(plan); refused != 0) {
        return refused;
    }
    std::vector<DiskUse> uses;
    const std::string overflow = MeasureDisks(options, diskCount, plan, script, &uses);

    // These warnings depend on the names the files will have once installed. They go to stderr and
    // change neither the plan nor the exit code.
    std::set<std::string> installed;
    for (const PlannedFile& file : plan) installed.insert(file.installed);
    for (const std::string& warning : HandOverWarnings(installed, facts.helpCopy, facts.helpFile)) {
        std::fprintf(stderr, "cvpack: layout: warning: %s\n", warning.c_str());
    }

    if (options.dryRun) {
        PrintPlan(options, diskCount, plan, script, uses);
        // The plan is printed first even when a disk is full, so the user sees what to move; the
        // exit code is still that of the refusal.
        return overflow.empty() ? kExitOk : RefuseLayout(overflow);
    }
    if (!overflow.empty()) {
        return RefuseLayout(overflow);
    }

    return ReplaceDisks(options, diskCount, plan, script);
}

}  // namespace cvpack
