// cvpack: packs files into the installer's compressed containers, expands
// them again exactly as the installer does, and shows a container's header.
// Packing runs on the host; expanding and reading headers run the
// installer's own container code inside a virtual DOS machine whose drive
// C: is a scratch directory beside the output, so that a failed expansion
// never leaves a partial output file behind.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "container_writer.h"
#include "copy/path_utils.h"
#include "expand/packed_header.h"
#include "layout.h"
#include "lzss_encoder.h"
#include "platform/dos_files.h"
#include "platform/machine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: cvpack pack [--kwaj|--sz] [--name[=NAME]] [--ext[=EXT]] [--length] [-r] IN OUT\n"
    "       cvpack expand [-r] IN OUT\n"
    "       cvpack info IN\n"
    "       cvpack --help\n";

const char kHelp[] =
    "\n"
    "pack     compresses IN into OUT with the installer's LZSS coding.\n"
    "         --sz      the \"SZ \" container (the default): magic and expanded length.\n"
    "         --kwaj    the KWAJ container, with the optional fields asked for:\n"
    "         --length  the expanded length (the installer checks it);\n"
    "         --name    the name before compression (IN's base name, or NAME);\n"
    "         --ext     the extension before compression (IN's, or EXT; the\n"
    "                   installer restores it when it copies FOO.EX$ as FOO.EX$).\n"
    "         --length, --name and --ext imply --kwaj.\n"
    "expand   expands IN into OUT as the installer does; a file that carries\n"
    "         neither header is copied unchanged. A damaged container is\n"
    "         reported with the installer's result code, and OUT is not written.\n"
    "info     shows the container kind and the header fields of IN.\n"
    "-r       IN and OUT are directories: the whole tree is packed or expanded.\n"
    "         pack writes each file under the packed name the installer looks\n"
    "         for (SETUP.EXE as SETUP.EX$, README as README.$, A.B as A.B$),\n"
    "         names in upper case. expand writes each file under the name\n"
    "         its header stores the extension of, or with the '$' of a packed\n"
    "         name taken off where that is unambiguous (README.$ -> README,\n"
    "         A.B$ -> A.B); other names are kept.\n"
    "\n"
    "Exit code: 0 done, 1 a file could not be packed or expanded, 2 usage error.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "cvpack: %s (cvpack --help for usage)\n", message.c_str());
    return kExitUsage;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The packed name the installer looks for: its own PackedName, given room
// for the two characters it may add.
std::string PackedNameOf(const std::string& name) {
    std::vector<char> packed(name.size() + 3);
    PackedName(name.c_str(), packed.data(), static_cast<int>(packed.size()));
    return packed.data();
}

bool IsDosName(const std::string& name) {
    static const char kForbidden[] = "\"*+,/:;<=>?[\\]|. ";
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) {
        return false;
    }
    for (const std::string& part : {base, ext}) {
        for (unsigned char c : part) {
            if (c < 0x21 || std::strchr(kForbidden, c) != nullptr) {
                return false;
            }
        }
    }
    return true;
}

bool ReadHostFile(const fs::path& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path.string() + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = path.string() + ": read failed";
        return false;
    }
    return true;
}

// Writes through a temporary file beside the target, renamed into place
// only when complete.
bool WriteHostFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
    fs::path temp = path;
    temp += ".cvpack-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        if (!out) {
            *error = path.string() + ": cannot write";
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        *error = path.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Copies a host file into place through a temporary file beside the
// target, so that a failed copy leaves no partial target.
bool CopyIntoPlace(const fs::path& from, const fs::path& to, std::string* error) {
    fs::path temp = to;
    temp += ".cvpack-tmp";
    std::error_code ec;
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::rename(temp, to, ec);
    }
    if (ec) {
        *error = to.string() + ": " + ec.message();
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

// Gives `to` the date and time of `from`, as the installer does for the
// files it copies.
void KeepTime(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::file_time_type when = fs::last_write_time(from, ec);
    if (!ec) {
        fs::last_write_time(to, when, ec);
    }
}

// ---- pack ----

struct PackOptions {
    bool kwaj = false;
    bool sz = false;
    bool length = false;
    bool name = false;
    bool ext = false;
    std::string nameValue;  // given with --name=NAME
    std::string extValue;
    bool recursive = false;
};

bool PackOne(const fs::path& in, const fs::path& out, const PackOptions& options,
             std::string* error) {
    std::vector<uint8_t> data;
    if (!ReadHostFile(in, &data, error)) {
        return false;
    }
    if (data.size() > 0xFFFFFFFEull) {
        *error = in.string() + ": too large for a container";
        return false;
    }
    std::vector<uint8_t> packed;
    if (!options.kwaj) {
        packed = cvpack::PackSz(data.data(), data.size());
    } else {
        cvpack::KwajOptions kwaj;
        kwaj.length = options.length;
        std::string fileName = Upper(in.filename().string());
        size_t dot = fileName.find('.');
        if (options.name) {
            kwaj.name =
                !options.nameValue.empty() ? Upper(options.nameValue) : fileName.substr(0, dot);
            if (kwaj.name.size() > 8) {
                *error = in.string() + ": name \"" + kwaj.name + "\" longer than 8 characters";
                return false;
            }
        }
        if (options.ext) {
            kwaj.extension = !options.extValue.empty()
                                 ? Upper(options.extValue)
                                 : (dot == std::string::npos ? " " : fileName.substr(dot + 1));
            if (kwaj.extension.empty()) {
                kwaj.extension = " ";  // restores a name without extension
            }
            if (kwaj.extension.size() > 3) {
                *error =
                    in.string() + ": extension \"" + kwaj.extension + "\" longer than 3 characters";
                return false;
            }
        }
        packed = cvpack::PackKwaj(data.data(), data.size(), kwaj);
    }
    if (!WriteHostFile(out, packed, error)) {
        return false;
    }
    // The installer gives each installed file the date and time of its
    // source on the disk, so the packed file carries the original's.
    KeepTime(in, out);
    return true;
}

// The regular files of the tree below in, in sorted order. False, with a
// message, when the tree cannot be read.
bool ListFiles(const fs::path& in, std::vector<fs::path>* files) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(in, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_regular_file()) {
            files->push_back(it->path());
        }
    }
    if (ec) {
        std::fprintf(stderr, "cvpack: %s: %s\n", in.string().c_str(), ec.message().c_str());
        return false;
    }
    std::sort(files->begin(), files->end());
    return true;
}

int PackTree(const fs::path& in, const fs::path& out, const PackOptions& options) {
    std::error_code ec;
    int status = kExitOk;
    std::vector<fs::path> files;
    if (!ListFiles(in, &files)) {
        return kExitFailed;
    }
    std::set<std::string> written;  // DOS names compare without regard to case
    for (const fs::path& file : files) {
        fs::path relative = fs::relative(file, in);
        fs::path target = out;
        for (auto part = relative.begin(); part != relative.end(); ++part) {
            std::string piece = Upper(part->string());
            if (std::next(part) == relative.end()) {
                if (!IsDosName(piece)) {
                    std::fprintf(stderr, "cvpack: warning: %s is not an 8.3 name\n",
                                 file.string().c_str());
                }
                piece = PackedNameOf(piece);
            }
            target /= piece;
        }
        std::string error;
        if (!written.insert(Upper(target.string())).second) {
            std::fprintf(stderr, "cvpack: %s: packed name %s already taken by another file\n",
                         file.string().c_str(), target.filename().string().c_str());
            status = kExitFailed;
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = target.parent_path().string() + ": " + ec.message();
        }
        if (!error.empty() || !PackOne(file, target, options, &error)) {
            std::fprintf(stderr, "cvpack: %s\n", error.c_str());
            status = kExitFailed;
        }
    }
    return status;
}

// ---- expanding through the installer's code ----

// The scratch directory that the machine's drive C: maps; removed on exit.
struct Scratch {
    fs::path dir;
    ~Scratch() {
        if (!dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
};

const char kDosInput[] = "C:\\IN.PAK";
const char kDosOutput[] = "C:\\OUT.DAT";

bool BootScratch(const fs::path& near, Scratch* scratch, std::string* error) {
    std::error_code ec;
    fs::path base = fs::absolute(near, ec);
    if (ec || !fs::is_directory(base)) {
        base = fs::temp_directory_path();
    }
    std::string pattern = (base / ".cvpack-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        *error = std::string("cannot make a scratch directory: ") + std::strerror(errno);
        return false;
    }
    scratch->dir = buffer.data();
    machine::Config config;
    machine::DriveSpec drive;
    drive.letter = 'C';
    drive.disks.push_back(scratch->dir.string());
    config.drives.push_back(drive);
    config.startPath = std::string("C:\\CVPACK.EXE");
    config.memoryBudget = 1 << 20;
    return machine::Boot(config, error);
}

// Puts the host file in as C:\IN.PAK: a hard link, else a copy.
bool StageInput(const fs::path& in, const Scratch& scratch, std::string* error) {
    fs::path staged = scratch.dir / "IN.PAK";
    std::error_code ec;
    fs::remove(staged, ec);
    fs::remove(scratch.dir / "OUT.DAT", ec);
    ec.clear();
    fs::create_hard_link(in, staged, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(in, staged, ec);
    }
    if (ec) {
        *error = in.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::string KindName(int kind) {
    return kind == kPackedKindKwaj ? "KWAJ" : kind == kPackedKindSz ? "SZ" : "none";
}

enum ExpandOutcome { kExpanded, kCopiedPlain, kBroken, kHostError };

// Expands (or copies, when IN carries no header) IN into OUT. On kBroken,
// *code holds the installer's result code.
ExpandOutcome ExpandOne(const fs::path& in, const fs::path& out, const Scratch& scratch, int* code,
                        std::string* storedExtension, std::string* error) {
    if (!StageInput(in, scratch, error)) {
        return kHostError;
    }
    int input = dos::DosOpen(kDosInput, dos::kOpenRead);
    if (input < 0) {
        *error = in.string() + ": cannot be opened in the machine";
        return kHostError;
    }
    int16_t opened = OpenPacked(input);
    if (opened == kPackedNotContainer) {
        dos::DosClose(input);
        if (!CopyIntoPlace(in, out, error)) {
            return kHostError;
        }
        KeepTime(in, out);
        return kCopiedPlain;
    }
    if (opened < 0) {
        dos::DosClose(input);
        *code = opened;
        return kBroken;
    }
    *storedExtension = PackedStoredExtension();
    int output = dos::DosCreate(kDosOutput, 0);
    if (output < 0) {
        dos::DosClose(input);
        *error = out.string() + ": cannot create the output in the machine";
        return kHostError;
    }
    int32_t result = ExpandToFile(input, output, kExpandNoLimit, 0, 1);
    dos::DosClose(input);
    dos::DosClose(output);
    ResetPacked();
    std::error_code ec;
    if (result < 0) {
        fs::remove(scratch.dir / "OUT.DAT", ec);
        *code = result;
        return kBroken;
    }
    fs::rename(scratch.dir / "OUT.DAT", out, ec);
    if (ec && !CopyIntoPlace(scratch.dir / "OUT.DAT", out, error)) {
        fs::remove(scratch.dir / "OUT.DAT", ec);
        return kHostError;
    }
    KeepTime(in, out);
    return kExpanded;
}

// The name a packed file is expanded under in a tree: the stored extension
// restores it as the installer does; otherwise the '$' of "NAME.$" and
// "NAME.X$" comes off, and other names are kept.
std::string ExpandedName(const std::string& name, const std::string& storedExtension) {
    if (name.empty() || name.back() != '$') {
        return name;
    }
    size_t dot = name.rfind('.');
    if (!storedExtension.empty()) {
        if (dot == std::string::npos) {
            return name;
        }
        if (storedExtension[0] == ' ') {
            return name.substr(0, dot);
        }
        return name.substr(0, dot + 1) + storedExtension;
    }
    if (dot == std::string::npos) {
        return name;
    }
    size_t extLength = name.size() - dot - 1;  // the '$' included
    if (extLength == 1) {
        return name.substr(0, dot);
    }
    if (extLength == 2) {
        return name.substr(0, name.size() - 1);
    }
    return name;
}

int ReportExpand(const fs::path& in, ExpandOutcome outcome, int code, const std::string& error) {
    if (outcome == kBroken) {
        std::fprintf(stderr, "cvpack: %s: broken container (result %d)\n", in.string().c_str(),
                     code);
        return kExitFailed;
    }
    if (outcome == kHostError) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int ExpandFile(const fs::path& in, const fs::path& out) {
    Scratch scratch;
    std::string error;
    fs::path outDir = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    if (!BootScratch(outDir, &scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    int code = 0;
    std::string extension;
    ExpandOutcome outcome = ExpandOne(in, out, scratch, &code, &extension, &error);
    return ReportExpand(in, outcome, code, error);
}

int ExpandTree(const fs::path& in, const fs::path& out) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "cvpack: %s: %s\n", out.string().c_str(), ec.message().c_str());
        return kExitFailed;
    }
    Scratch scratch;
    std::string error;
    if (!BootScratch(out, &scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    std::vector<fs::path> files;
    if (!ListFiles(in, &files)) {
        return kExitFailed;
    }
    int status = kExitOk;
    std::set<std::string> written;
    for (const fs::path& file : files) {
        fs::path relative = fs::relative(file, in);
        fs::path targetDir = out / relative.parent_path();
        fs::create_directories(targetDir, ec);
        // Expanded under a scratch name first: the final name depends on
        // the header.
        fs::path temp = targetDir / ".cvpack-expanding";
        int code = 0;
        std::string extension;
        ExpandOutcome outcome = ExpandOne(file, temp, scratch, &code, &extension, &error);
        if (outcome == kExpanded || outcome == kCopiedPlain) {
            std::string name = relative.filename().string();
            if (outcome == kExpanded) {
                name = ExpandedName(name, extension);
            }
            if (!written.insert(Upper((targetDir / name).string())).second) {
                name =
                    relative.filename().string();  // README.$ beside README: keep the packed name
                written.insert(Upper((targetDir / name).string()));
            }
            fs::rename(temp, targetDir / name, ec);
            if (ec) {
                error = (targetDir / name).string() + ": " + ec.message();
                outcome = kHostError;
            }
        }
        if (outcome != kExpanded && outcome != kCopiedPlain) {
            fs::remove(temp, ec);
            status = std::max(status, ReportExpand(file, outcome, code, error));
        }
    }
    return status;
}

// ---- info ----

int Info(const fs::path& in) {
    Scratch scratch;
    std::string error;
    if (!BootScratch(fs::temp_directory_path(), &scratch, &error) ||
        !StageInput(in, scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    int input = dos::DosOpen(kDosInput, dos::kOpenRead);
    if (input < 0) {
        std::fprintf(stderr, "cvpack: %s: cannot be opened in the machine\n", in.string().c_str());
        return kExitFailed;
    }
    long fileLength = dos::DosFileLength(input);
    int16_t opened = OpenPacked(input);
    dos::DosClose(input);
    if (opened == kPackedNotContainer) {
        std::printf("%s: not a container (%ld bytes, copied unchanged by the installer)\n",
                    in.string().c_str(), fileLength);
        return kExitOk;
    }
    if (opened < 0) {
        std::fprintf(stderr, "cvpack: %s: broken container (result %d)\n", in.string().c_str(),
                     opened);
        return kExitFailed;
    }
    const PackedHeader* header = CurrentPackedHeader();
    std::printf("%s: %s container, method %d\n", in.string().c_str(),
                KindName(header->kind).c_str(), header->method);
    std::printf("  file length:     %ld\n", fileLength);
    std::printf("  data offset:     %u\n", header->dataOffset);
    if (header->kind == kPackedKindKwaj) {
        std::printf("  flags:           0x%04X\n", header->flags);
    }
    if (header->expandedLength != kPackedNoLength) {
        std::printf("  expanded length: %u\n", header->expandedLength);
    } else {
        std::printf("  expanded length: (not stored)\n");
    }
    if (header->valuePresent) {
        std::printf("  value (0x0002):  0x%04X\n", header->value);
    }
    if (header->dataLength > 0) {
        std::printf("  data (0x0004):   %u bytes\n", header->dataLength);
    }
    if (header->name[0] != '\0') {
        std::printf("  name:            %s\n", header->name);
    }
    if (header->extension[0] != '\0') {
        std::printf("  extension:       \"%s\"\n", header->extension);
    }
    if (header->textLength > 0) {
        std::printf("  text (0x0020):   %u bytes\n", header->textLength);
    }
    ResetPacked();
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return UsageError("no command given");
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        std::fputs(cvpack::kLayoutUsage, stdout);
        std::fputs(kHelp, stdout);
        std::fputs(cvpack::kLayoutHelp, stdout);
        return kExitOk;
    }
    std::string command = args[0];
    if (command == "layout") {
        return cvpack::RunLayout(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (command != "pack" && command != "expand" && command != "info") {
        return UsageError("unknown command \"" + command + "\"");
    }
    PackOptions options;
    std::vector<std::string> operands;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool packOnly = true;
        if (a == "-r" && command != "info") {
            options.recursive = true;
            packOnly = false;
        } else if (a == "--kwaj") {
            options.kwaj = true;
        } else if (a == "--sz") {
            options.sz = true;
        } else if (a == "--length") {
            options.length = true;
        } else if (a == "--name" || a.rfind("--name=", 0) == 0) {
            options.name = true;
            options.nameValue = a.size() > 6 ? a.substr(7) : "";
        } else if (a == "--ext" || a.rfind("--ext=", 0) == 0) {
            options.ext = true;
            options.extValue = a.size() > 5 ? a.substr(6) : "";
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option \"" + a + "\"");
        } else {
            operands.push_back(a);
            packOnly = false;
        }
        if (packOnly && command != "pack") {
            return UsageError("option \"" + a + "\" belongs to pack");
        }
    }
    bool fields = options.length || options.name || options.ext;
    if (options.sz && (options.kwaj || fields)) {
        return UsageError("--sz carries no optional fields; use --kwaj");
    }
    if (fields) {
        options.kwaj = true;
    }
    if (options.recursive && (!options.nameValue.empty() || !options.extValue.empty())) {
        return UsageError("--name=NAME and --ext=EXT name one file; with -r use --name, --ext");
    }
    if (options.nameValue.size() > 8 || options.extValue.size() > 3) {
        return UsageError("a stored name has up to 8 characters, an extension up to 3");
    }
    size_t wanted = command == "info" ? 1 : 2;
    if (operands.size() != wanted) {
        return UsageError(command + " takes " + (wanted == 1 ? "IN" : "IN and OUT"));
    }
    fs::path in = operands[0];
    std::error_code ec;
    if (options.recursive ? !fs::is_directory(in, ec) : !fs::is_regular_file(in, ec)) {
        return UsageError(in.string() + (options.recursive ? ": not a directory" : ": not a file"));
    }
    if (command == "info") {
        return Info(in);
    }
    fs::path out = operands[1];
    if (command == "pack") {
        if (options.recursive) {
            return PackTree(in, out, options);
        }
        std::string error;
        if (!PackOne(in, out, options, &error)) {
            std::fprintf(stderr, "cvpack: %s\n", error.c_str());
            return kExitFailed;
        }
        return kExitOk;
    }
    return options.recursive ? ExpandTree(in, out) : ExpandFile(in, out);
}
