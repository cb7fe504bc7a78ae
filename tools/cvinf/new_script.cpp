// cvinf new (see new_script.h): the product tree is checked for what the
// installer could not install as it is (names, case, path lengths, files it
// could not tell apart, files too large for a disk), every file is packed as
// cvpack layout will pack it, and the files are put on disks in the tree's
// order, each disk filled before the next; the script holds the rows and
// takes room on disk 1, so the assignment is made again with the script it
// gives until it no longer changes.
#include "new_script.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "../cvpack/hand_over_checks.h"
#include "../cvpack/layout_plan.h"
#include "../cvpack/names.h"
#include "../cvpack/report.h"
#include "../cvpack/tree_walk.h"
#include "basics/bounded_text.h"
#include "inf/reader.h"
#include "script_session.h"
#include "script_template.h"
#include "try_machine.h"
#include "ui/entry_field.h"

namespace fs = std::filesystem;

namespace cvinf {
namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
// The path questions take at most 47 characters.
constexpr size_t kDestinationMax = 47;
// DOS takes paths of up to 127 characters, and a directory part (without
// the drive and the root backslash) of up to 63.
constexpr size_t kDosPathMax = 127;
constexpr size_t kDosDirectoryMax = 63;
// Rounds of the disk assignment before it is given up as unsettled.
constexpr int kAssignmentRounds = 32;

int UsageError(const std::string& problem) {
    std::fprintf(stderr, "cvinf: new: %s; try '--help'\n", problem.c_str());
    return kExitUsage;
}

int Refuse(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems)
        std::fprintf(stderr, "cvinf: new: %s\n", problem.c_str());
    std::fprintf(stderr, "cvinf: new: nothing written\n");
    return kExitRefused;
}

// A product name the template can show: printable ASCII without the quote
// that would end its text or the braces of a command, short enough for the
// boxes.
bool CheckName(const std::string& name, std::string* problem) {
    if (name.empty()) {
        *problem = "--name is empty";
        return false;
    }
    if (name.size() > kProductNameMax) {
        *problem = "--name \"" + name + "\" is longer than the " +
                   std::to_string(kProductNameMax) + " characters the screens' boxes hold";
        return false;
    }
    for (unsigned char c : name) {
        if (c == '"' || c == '{' || c == '}' || c < 0x20 || c > 0x7E) {
            *problem = "--name \"" + name + "\" holds " +
                       (c == '"' ? std::string("a \", which would end its text in the script")
                        : c == '{' || c == '}'
                            ? std::string("a brace, which the script reads as a command")
                            : std::string("a character that is not printable ASCII"));
            return false;
        }
    }
    if (name.front() == ' ' || name.back() == ' ') {
        *problem = "--name \"" + name + "\" begins or ends with a blank";
        return false;
    }
    return true;
}

}  // namespace

std::string DestinationProblem(const std::string& given, std::string* destination) {
    std::string upper = cvpack::Upper(given);
    for (size_t i = 0; i < upper.size(); ++i) {
        if (!PathCharAllowed(static_cast<unsigned char>(upper[i]), static_cast<int>(i)))
            return "the directory question does not take \"" + std::string(1, upper[i]) + "\" there";
    }
    char buffer[kPathBufferSize + kFieldSpare] = {};
    if (upper.size() + 1 >= sizeof buffer)
        return "is too long";
    upper.copy(buffer, upper.size());
    if (CheckPathEntry(buffer) == 0) {
        return "is not a path the directory question accepts (a drive letter, a colon, a "
               "backslash and 8.3 names, as C:\\PRODUCT)";
    }
    *destination = buffer;
    // The question takes C:\AUX, but no installation can make a directory
    // of a device name.
    for (size_t start = 3; start < destination->size();) {
        size_t end = destination->find('\\', start);
        if (end == std::string::npos)
            end = destination->size();
        const std::string part = destination->substr(start, end - start);
        if (!part.empty() && cvpack::IsDeviceName(part))
            return "\"" + part + "\" " + cvpack::NameProblem(part);
        start = end + 1;
    }
    if (destination->size() > kDestinationMax) {
        return "is longer than the " + std::to_string(kDestinationMax) +
               " characters the directory question takes";
    }
    return std::string();
}

namespace {

// DEFAULTDEST from --dest, as the directory question checks a typed path.
bool CheckDestination(const std::string& given, std::string* destination, std::string* problem) {
    std::string text = DestinationProblem(given, destination);
    if (text.empty())
        return true;
    *problem = "--dest \"" + given + "\"" + (text.rfind("is ", 0) == 0 ? " " : ": ") + text;
    return false;
}

// The default name and destination come from the tree's directory name.
std::string DirectoryName(const fs::path& product) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(product, ec);
    std::string name = (ec ? product : real).filename().string();
    return name.empty() ? std::string("Product") : name;
}

std::string DefaultDestination(const std::string& directoryName) {
    std::string base;
    for (char c : cvpack::Upper(directoryName)) {
        if (base.size() == 8)
            break;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            base += c;
    }
    return "C:\\" + (base.empty() ? std::string("PRODUCT") : base) + "\\";
}

std::string JoinDos(const std::vector<std::string>& names, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) path += (i == 0 ? "" : "\\") + names[i];
    return path;
}

std::string JoinShown(const std::string& root, const std::vector<std::string>& names, size_t count) {
    std::string path = root;
    for (size_t i = 0; i < count; ++i) path += "/" + names[i];
    return path;
}

bool PrintableAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    return true;
}

struct ProductFile {
    std::string dos;    // "LESSONS\LESSON1.DAT"
    std::string shown;  // "PRODUCT/lessons/lesson1.dat"
};

// A valid DOS name the script's reader would cut short: A(B).C.
bool NameEndsInScript(const std::string& name) {
    for (char c : name) {
        if (InfEndsFileName(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

// The files of the tree, with every problem the installer would have with
// them; notes for the directories no row can make.
bool ListProduct(const fs::path& product, const std::string& destination,
                 std::vector<ProductFile>* files, std::vector<std::string>* problems,
                 std::vector<std::string>* notes) {
    cvpack::TreeListing listing;
    const std::string root = product.string();
    if (!cvpack::WalkTree(product, &listing)) {
        *problems = listing.problems;
        return false;
    }
    std::map<std::string, std::string> byUpper;  // DOS path -> the path as listed
    std::set<std::string> reported;
    for (const cvpack::TreeFile& file : listing.files) {
        bool usable = true;
        for (size_t i = 0; i < file.names.size(); ++i) {
            const std::string& name = file.names[i];
            std::string shown = JoinShown(root, file.names, i + 1);
            std::string problem;
            if (!PrintableAscii(name)) {
                problem = " is not an 8.3 name; the installer cannot see it";
            } else if (!cvpack::IsDosName(cvpack::Upper(name))) {
                // Said as cvpack's pack, -r and layout say it; a device
                // name's text already says the installer cannot see it.
                problem = " " + cvpack::NameProblem(cvpack::Upper(name));
                if (!cvpack::IsDeviceName(cvpack::Upper(name)))
                    problem += "; the installer cannot see it";
            } else if (NameEndsInScript(name)) {
                problem = " holds a character that ends a file name in a script: no script row "
                          "can name it";
            }
            if (!problem.empty()) {
                if (reported.insert(shown).second)
                    problems->push_back(shown + ": \"" + name + "\"" + problem);
                usable = false;
                break;
            }
            std::string dos = cvpack::Upper(JoinDos(file.names, i + 1));
            auto [at, added] = byUpper.emplace(dos, shown);
            if (!added && at->second != shown) {
                if (reported.insert(shown).second)
                    problems->push_back(at->second + " and " + shown +
                                        " differ only in case: the installer sees one " + dos);
                usable = false;
                break;
            }
        }
        if (!usable)
            continue;
        std::string dos = cvpack::Upper(JoinDos(file.names, file.names.size()));
        std::string installed = destination + dos;
        // The directory part without "C:\\" (nothing for a file in a root).
        size_t lastSlash = installed.rfind('\\');
        size_t directoryLength = lastSlash > 3 ? lastSlash - 3 : 0;
        if (installed.size() > kDosPathMax || directoryLength > kDosDirectoryMax) {
            problems->push_back(file.shown + ": installed as " + installed + ", " +
                                (installed.size() > kDosPathMax
                                     ? std::to_string(installed.size()) + " characters, over the " +
                                           std::to_string(kDosPathMax) + " of a DOS path"
                                     : "whose directory is over the " +
                                           std::to_string(kDosDirectoryMax) +
                                           " characters DOS takes"));
            continue;
        }
        if (dos == "SETUP.INF") {
            problems->push_back(file.shown +
                                ": SETUP.INF in the tree's top would take the script's place on "
                                "disk 1");
            continue;
        }
        files->push_back(ProductFile{dos, file.shown});
    }
    // Two files of one directory that one name on a disk could stand for:
    // the installer looks for a file under its packed name first.
    std::map<std::string, std::string> claimed;  // DOS path on a disk -> the file
    for (const ProductFile& file : *files) {
        std::string dir = cvpack::DirectoryPart(file.dos);
        std::string packed = cvpack::PackedNameOf(cvpack::LastComponent(file.dos));
        for (const std::string& name : {cvpack::LastComponent(file.dos), packed}) {
            if (name.empty())
                continue;
            auto [at, added] = claimed.emplace(dir + name, file.shown);
            if (!added && at->second != file.shown) {
                problems->push_back(at->second + " and " + file.shown +
                                    ": the installer looks for both as " + dir + name +
                                    " on a disk and could not tell them apart");
            }
        }
    }
    // Directories without a file below them: no row makes a directory.
    std::set<std::string> used;
    for (const cvpack::TreeFile& file : listing.files) {
        for (size_t i = 1; i < file.names.size(); ++i) used.insert(JoinShown(root, file.names, i));
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(product, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            std::string shown = root;
            for (const fs::path& part : fs::relative(it->path(), product, ec))
                shown += "/" + part.string();
            if (used.count(shown) == 0)
                notes->push_back(shown + " holds no file: no filestocopy row can make it, so "
                                         "the installation will not have it");
        }
    }
    return problems->empty();
}

std::string DiskName(const std::string& name, int disk) {
    return ScriptText(name) + " Disk " + std::to_string(disk);
}

// The five lists for files on the disks given.
std::string BuildLists(const std::string& name, const std::string& destination,
                       const std::vector<cvpack::PlannedFile>& plan, const std::vector<int>& disks) {
    int diskCount = disks.empty() ? 1 : disks.back();
    std::string lists =
        "; ---------------------------------------------------------------- lists\n"
        "; Source disks by number, with the names the disk prompts show. Disk 0 is\n"
        "; the DOS system disk, asked for only when a destination floppy must be\n"
        "; formatted and FORMAT is not on the PATH. The file names are not used: a\n"
        "; disk is known by the file about to be copied.\n"
        "[list sdisks]\n"
        "0:COMMAND.COM,\"the DOS system disk\"\n";
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::string first = "SETUP.INF";
        for (size_t i = 0; disk > 1 && i < plan.size(); ++i) {
            if (disks[i] == disk) {
                first = plan[i].source;
                break;
            }
        }
        lists += std::to_string(disk) + ":" + first + ",\"" + DiskName(name, disk) + "\"\n";
    }
    lists +=
        "\n"
        "; The files to copy, each from the disk that holds it (cvpack layout puts it\n"
        "; there, packed when that makes it smaller). A name with a directory goes\n"
        "; into that directory of the destination, which Setup creates.\n"
        "[list filestocopy]\n";
    for (size_t i = 0; i < plan.size(); ++i)
        lists += std::to_string(disks[i]) + ":" + plan[i].source + "\n";
    lists +=
        "\n"
        "; For an installation from a hard disk or a network directory: where the\n"
        "; files of each disk lie, relative to the directory Setup was started from\n"
        "; (the disks copied into sibling directories DISK1, DISK2 ...).\n"
        "[list netsetup]\n";
    for (int disk = 1; disk <= diskCount; ++disk) {
        std::string dir = "DISK" + std::to_string(disk);
        lists += std::to_string(disk) + ":" + dir + ",\"..\\" + dir + "\"\n";
    }
    std::string last = destination.substr(3, destination.size() - 4);
    last = last.substr(last.rfind('\\') + 1);
    if (last.empty())
        last = "PRODUCT";
    lists +=
        "\n"
        "; Destination disks by number: disk 1 is asked for when the product is\n"
        "; installed onto a floppy disk in the drive it is installed from.\n"
        "[list ddisks]\n"
        "1:" + last + ",\"the disk for " + ScriptText(name) + "\"\n"
        "\n"
        "; Read by Setup and kept, not used: the files of an installation.\n"
        "[list remove]\n"
        "{include list filestocopy}\n";
    return lists;
}

std::string Bytes(long long bytes) {
    return cvpack::Thousands(bytes);
}

// Fills disk after disk in the tree's order, with the script on disk 1,
// until the script the assignment gives leads to the same assignment (the
// script grows with its rows). False with the problem when the script alone
// fills a disk or the assignment does not settle.
bool AssignDisks(const std::string& name, const std::string& destination,
                 const std::vector<cvpack::PlannedFile>& plan, const cvpack::DiskGeometry& disk,
                 std::vector<int>* disks, std::string* script, std::string* problem) {
    disks->assign(plan.size(), 1);
    for (int round = 0; round < kAssignmentRounds; ++round) {
        TemplateValues values;
        values.name = name;
        values.destination = destination;
        values.lists = BuildLists(name, destination, plan, *disks);
        *script = BuildScript(values);
        cvpack::PlannedFile scriptFile;
        scriptFile.stored = "SETUP.INF";
        scriptFile.size = script->size();
        std::vector<const cvpack::PlannedFile*> onDisk = {&scriptFile};
        if (!cvpack::FitsDisk(onDisk, disk)) {
            *problem = "the script alone, " + Bytes(static_cast<long long>(script->size())) +
                       " bytes, does not fit a disk of " + Bytes(disk.freeBytes) + " bytes";
            return false;
        }
        std::vector<int> next;
        int current = 1;
        for (const cvpack::PlannedFile& file : plan) {
            onDisk.push_back(&file);
            if (!cvpack::FitsDisk(onDisk, disk)) {
                ++current;
                onDisk = {&file};
            }
            next.push_back(current);
        }
        const bool settled = next == *disks;
        *disks = std::move(next);
        if (settled)
            return true;
    }
    *problem = "the files' assignment to disks does not settle";
    return false;
}

}  // namespace

int RunNew(const NewRequest& request) {
    const fs::path product = request.product;
    std::error_code ec;
    if (!fs::is_directory(product, ec))
        return UsageError(request.product + ": not a directory");
    std::string problem;
    const std::string directoryName = DirectoryName(product);
    const std::string name = request.name.empty() ? directoryName : request.name;
    if (!CheckName(name, &problem))
        return UsageError(problem);
    std::string destination;
    if (!CheckDestination(request.destination.empty() ? DefaultDestination(directoryName)
                                                      : request.destination,
                          &destination, &problem)) {
        return UsageError(problem);
    }
    cvpack::DiskGeometry disk = cvpack::kFloppies[3];
    if (!cvpack::ParseDiskSize(request.diskSize, &disk))
        return UsageError("--disk-size takes 360k, 720k, 1.2m, 1.44m or bytes");
    const bool named = !request.output.empty();
    const fs::path output = named ? fs::path(request.output) : fs::path("SETUP.INF");
    if (cvpack::PathInside(fs::weakly_canonical(product, ec), cvpack::ResolvedPath(output)))
        return Refuse({output.string() + " lies inside the product tree " + request.product});
    if (!named && fs::exists(fs::symlink_status(output, ec)))
        return Refuse({output.string() + " exists; -o names the file to write (over one)"});

    std::vector<ProductFile> files;
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    if (!ListProduct(product, destination, &files, &problems, &notes))
        return Refuse(problems);
    if (files.empty())
        return Refuse({request.product + " holds no file to install"});

    // Every file packed as the layout will pack it (the disk comes later).
    cvpack::ProductTree tree;
    if (!cvpack::ReadTree(product, &tree, &problem))
        return Refuse({problem});
    std::vector<cvpack::PlannedFile> plan;
    for (size_t i = 0; i < files.size(); ++i) {
        cvpack::ScriptRow row;
        row.disk = 1;
        row.name = files[i].dos;
        size_t before = plan.size();
        if (!cvpack::PlanRow(i, row, cvpack::PackChoices{}, tree, &plan, &problem)) {
            // The layout names the row; the author of a new script has none.
            const std::string rowText = cvpack::RowText(i, row) + ": ";
            if (problem.rfind(rowText, 0) == 0)
                problem.erase(0, rowText.size());
            return Refuse({problem});
        }
        if (plan.size() != before + 1)
            return Refuse({files[i].shown + ": not laid out as a file of its own"});
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        if (!cvpack::FitsDisk({&plan[i]}, disk)) {
            problems.push_back(files[i].shown + ": " + Bytes(static_cast<long long>(plan[i].size)) +
                               " bytes on a disk (" + (plan[i].packed ? "packed" : "plain") +
                               "), more than a disk of " + Bytes(disk.freeBytes) +
                               " bytes holds");
        }
    }
    if (!problems.empty())
        return Refuse(problems);

    std::vector<int> disks;
    std::string script;
    if (!AssignDisks(name, destination, plan, disk, &disks, &script, &problem))
        return Refuse({problem});

    std::set<std::string> installed;
    for (const ProductFile& file : files) installed.insert(file.dos);
    for (const std::string& warning :
         cvpack::HandOverWarnings(installed, cvpack::kDefaultHelpCopy, cvpack::kDefaultHelpFile)) {
        std::fprintf(stderr, "cvinf: new: warning: %s\n", warning.c_str());
    }
    for (const std::string& note : notes) std::fprintf(stderr, "cvinf: new: note: %s\n", note.c_str());

    // The whole script through a temporary file beside it, put in place
    // once the installer's reader has read it as check --strict does.
    fs::path temporary = output;
    temporary += ".cvinf-new";
    if (fs::exists(fs::symlink_status(temporary, ec)))
        return Refuse({temporary.string() + " exists; new writes the script there first"});
    if (!WriteWhole(temporary.string(), script)) {
        fs::remove(temporary, ec);
        return Refuse({"cannot write " + temporary.string()});
    }
    SessionRequest check;
    check.task = Task::kCheck;
    check.scriptPath = temporary.string();
    check.shownName = output.string();
    SessionResult checked = RunSession(std::move(check));
    if (!checked.booted || !checked.completed || !checked.warnings.empty() ||
        checked.report.find("\nnothing missing\n") == std::string::npos) {
        fs::remove(temporary, ec);
        return Refuse({"the script made would not pass cvinf check --strict (" +
                       (!checked.error.empty()     ? checked.error
                        : !checked.message.empty() ? checked.message
                                                   : checked.warnings) +
                       "); please report this"});
    }
    fs::rename(temporary, output, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return Refuse({"cannot write " + output.string()});
    }
    std::printf("wrote %s: %zu file%s on %d disk%s of %s bytes, DEFAULTDEST %s\n",
                output.string().c_str(), plan.size(), plan.size() == 1 ? "" : "s", disks.back(),
                disks.back() == 1 ? "" : "s", Bytes(disk.freeBytes).c_str(), destination.c_str());
    return 0;
}

}  // namespace cvinf
