// cvpack layout: reads a script's filestocopy list with the installer's own
// reader (inside a virtual DOS machine), finds every file a row names in the
// product tree, and writes DIST/DISK1 ... DISKn: each file on the disk its
// row gives, packed under the name the installer looks for, SETUP.INF plain
// on disk 1. Everything is planned, packed and checked in memory first; a
// refusal writes nothing, and the disks are put in place only when all of
// them are complete.
#include "layout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "host_io.h"
#include "layout_plan.h"
#include "names.h"
#include "report.h"

namespace fs = std::filesystem;

namespace cvpack {

const char kLayoutUsage[] =
    "       cvpack layout SETUP.INF PRODUCT DIST [--disk-size SIZE] [--plain PATTERN]...\n"
    "                     [--kwaj] [--dry-run]\n";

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
    "         A file the tree lacks, a name that is not 8.3 or a full disk is\n"
    "         refused, naming the row, and nothing is written.\n"
    "         --disk-size  360k, 720k, 1.2m, 1.44m (the free space and cluster\n"
    "                      size of a formatted floppy) or a number of bytes\n"
    "         --plain      files whose name (or path, with a '\\') matches the\n"
    "                      DOS wildcard PATTERN are stored plain; repeatable\n"
    "         --kwaj       KWAJ containers (with the length and the extension)\n"
    "                      instead of \"SZ \"\n"
    "         --dry-run    prints the plan (disk, name, plain or packed, bytes)\n"
    "                      and writes nothing\n";

namespace {

struct LayoutOptions {
    fs::path script;
    fs::path product;
    fs::path dist;
    DiskGeometry disk = kFloppies[3];
    PackChoices pack;
    bool dryRun = false;
};

bool WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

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

// Writes every disk into a staging directory inside DIST, then moves each
// disk into place over an older one of the same number.
bool WriteDisks(const LayoutOptions& options, int diskCount, const std::vector<PlannedFile>& plan,
                const std::vector<uint8_t>& script, std::string* error) {
    std::error_code ec;
    fs::create_directories(options.dist, ec);
    ScratchDir staging;
    if (ec || !MakeScratchDir(options.dist, ".cvpack-layout-", &staging)) {
        *error = options.dist.string() + ": cannot write here";
        return false;
    }
    for (int disk = 1; disk <= diskCount; ++disk) {
        fs::path dir = staging.dir / ("DISK" + std::to_string(disk));
        fs::create_directory(dir, ec);
        if (ec) {
            *error = dir.string() + ": " + ec.message();
            return false;
        }
    }
    fs::path scriptOut = staging.dir / "DISK1" / "SETUP.INF";
    if (!WriteFileBytes(scriptOut, script)) {
        *error = scriptOut.string() + ": cannot write";
        return false;
    }
    fs::last_write_time(scriptOut, fs::last_write_time(options.script, ec), ec);
    for (const PlannedFile& file : plan) {
        fs::path target = HostPath(staging.dir / ("DISK" + std::to_string(file.disk)), file.stored);
        fs::create_directories(target.parent_path(), ec);
        if (ec || !WriteFileBytes(target, file.bytes)) {
            *error = target.string() + ": cannot write";
            return false;
        }
        // The installer gives each installed file the date of its source.
        fs::file_time_type when = fs::last_write_time(file.host, ec);
        if (!ec) {
            fs::last_write_time(target, when, ec);
        }
    }
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::string name = "DISK" + std::to_string(disk);
        fs::path final = options.dist / name;
        fs::remove_all(final, ec);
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
    for (const command_line::Option& option : parsed.options) {
        const std::string& name = option.name;
        if (name == "--help") {
            std::fputs(kLayoutUsage, stdout);
            std::fputs(kLayoutHelp, stdout);
            return -1;
        }
        if ((name == "--disk-size" || name == "--plain") && option.value.empty()) {
            return LayoutUsageError(name + " needs a value");
        }
        if (name == "--plain") {
            options->pack.plain.push_back(Upper(option.value));
        } else if (name == "--disk-size") {
            if (!ParseDiskSize(option.value, &options->disk)) {
                return LayoutUsageError("--disk-size takes 360k, 720k, 1.2m, 1.44m or bytes");
            }
        } else if (name == "--kwaj") {
            options->pack.kwaj = true;
        } else if (name == "--dry-run") {
            options->dryRun = true;
        } else {
            return LayoutUsageError("takes no " + name);
        }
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
    if (!fs::is_regular_file(options->script, ec)) {
        return LayoutUsageError(options->script.string() + ": not a file");
    }
    if (!fs::is_directory(options->product, ec)) {
        return LayoutUsageError(options->product.string() + ": not a directory");
    }
    return 0;
}

}  // namespace

const std::vector<command_line::OptionSpec>& LayoutOptionSpecs() {
    static const std::vector<command_line::OptionSpec> specs = {
        {"--help", command_line::ValueKind::kNone, "-h"},
        {"--disk-size", command_line::ValueKind::kRequired, nullptr},
        {"--plain", command_line::ValueKind::kRequired, nullptr},
        {"--kwaj", command_line::ValueKind::kNone, nullptr},
        {"--dry-run", command_line::ValueKind::kNone, nullptr},
    };
    return specs;
}

int RunLayout(const command_line::Parsed& parsed) {
    LayoutOptions options;
    if (int stop = TakeLayoutOptions(parsed, &options); stop != 0) {
        return stop < 0 ? kExitOk : stop;
    }

    std::string error;
    std::vector<uint8_t> script;
    if (!ReadHost(options.script, &script)) {
        return RefuseLayout(options.script.string() + ": cannot read");
    }
    std::vector<ScriptRow> rows;
    if (!ReadScriptRows(options.script, &rows, &error)) {
        return RefuseLayout(error);
    }
    ProductTree tree;
    if (!ReadTree(options.product, &tree, &error)) {
        return RefuseLayout(error);
    }
    std::vector<PlannedFile> plan;
    int diskCount = 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!PlanRow(i, rows[i], options.pack, tree, &plan, &error)) {
            return RefuseLayout(error);
        }
        if ((rows[i].number & kFlagSkip) == 0) {
            diskCount = std::max(diskCount, static_cast<int>(rows[i].disk));
        }
    }
    for (const PlannedFile& file : plan) {
        if (file.disk == 1 && file.stored == "SETUP.INF") {
            return RefuseLayout(file.why + ": SETUP.INF on disk 1 is the script itself");
        }
    }

    // Check every disk before anything is written; the script on disk 1
    // counts as one of its files.
    PlannedFile scriptFile;
    scriptFile.disk = 1;
    scriptFile.stored = "SETUP.INF";
    scriptFile.bytes = script;
    bool fits = true;
    std::string overflow;
    std::vector<DiskUse> uses(static_cast<size_t>(diskCount) + 1);
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::vector<const PlannedFile*> files;
        if (disk == 1) {
            files.push_back(&scriptFile);
        }
        for (const PlannedFile& file : plan) {
            if (file.disk != disk) {
                continue;
            }
            files.push_back(&file);
            DiskUse use = MeasureDisk(files, options.disk);
            bool tooMany =
                options.disk.rootEntries != 0 && use.rootEntries > options.disk.rootEntries;
            if (fits && (use.bytes > options.disk.freeBytes || tooMany)) {
                fits = false;
                overflow = file.why + ": disk " + std::to_string(disk) + " is full at " +
                           file.stored + " (" +
                           (tooMany ? "more than " + std::to_string(options.disk.rootEntries) +
                                          " root entries"
                                    : std::to_string(use.bytes) + " bytes needed, " +
                                          std::to_string(options.disk.freeBytes) + " free") +
                           ")";
            }
        }
        uses[static_cast<size_t>(disk)] = MeasureDisk(files, options.disk);
    }

    if (options.dryRun) {
        for (int disk = 1; disk <= diskCount; ++disk) {
            std::printf("DISK%d\n", disk);
            if (disk == 1) {
                std::printf("  %-22s plain         %8zu  the script\n", "SETUP.INF", script.size());
            }
            for (const PlannedFile& file : plan) {
                if (file.disk != disk) {
                    continue;
                }
                std::string how = !file.packed ? "plain" : file.kwaj ? "packed KWAJ" : "packed SZ";
                std::printf("  %-22s %-12s  %8zu", file.stored.c_str(), how.c_str(),
                            file.bytes.size());
                if (file.packed) {
                    std::printf(" of %zu", file.length);
                }
                std::printf("  %s%s\n", file.source.c_str(),
                            file.keepsName ? " (its extension restored from the header)" : "");
            }
            std::printf("  %lld of %lld bytes used\n", uses[static_cast<size_t>(disk)].bytes,
                        options.disk.freeBytes);
        }
        if (!fits) {
            return RefuseLayout(overflow);
        }
        return kExitOk;
    }
    if (!fits) {
        return RefuseLayout(overflow);
    }
    if (!WriteDisks(options, diskCount, plan, script, &error)) {
        return RefuseLayout(error);
    }
    return kExitOk;
}

}  // namespace cvpack
