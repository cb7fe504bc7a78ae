// cvpack: packs files into the installer's compressed containers, expands
// them again exactly as the installer does, and shows containers' headers.
// Packing runs on the host; expanding and reading headers run the
// installer's own container code inside a virtual DOS machine whose drive
// C: is a scratch directory, so that a failed expansion never leaves a
// partial output file behind. Every check that can refuse a command (names
// that are not 8.3, IN and OUT the same file, links leading out of a tree,
// two sources for one output name) is made before anything is written.
#include <fcntl.h>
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
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "container_writer.h"
#include "copy/path_utils.h"
#include "expand/packed_header.h"
#include "layout.h"
#include "lzss_encoder.h"
#include "machine/dos_files.h"
#include "machine/machine.h"
#include "tree_walk.h"

#ifndef CVSETUP_VERSION
// Used when the build does not define the version itself.
#define CVSETUP_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The order of the values matters: ExpandTree and Info combine the results of several files with
// std::max, so one failure outweighs any number of successes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: cvpack pack [--kwaj|--sz] [--name[=NAME]] [--ext[=EXT]] [--length] [-r] [-v] IN OUT\n"
    "       cvpack expand [-r] [-v] IN OUT\n"
    "       cvpack info [-v] IN...\n"
    "       cvpack --help | --version\n";

const char kHelp[] =
    "\n"
    "pack     compresses IN into OUT with the installer's LZSS coding.\n"
    "         --sz      the \"SZ \" container (the default): magic and expanded length.\n"
    "         --kwaj    the KWAJ container, with the optional fields asked for:\n"
    "         --length  the expanded length (the installer checks it);\n"
    "         --name    the name before compression (IN's base name, or NAME);\n"
    "         --ext     the extension before compression (IN's, or EXT; the\n"
    "                   installer restores it when it copies FOO.EX$ as FOO.EX$).\n"
    "         --length, --name and --ext imply --kwaj. NAME and EXT are given\n"
    "         as --name=NAME and --ext=EXT.\n"
    "expand   expands IN into OUT as the installer does; a file that carries\n"
    "         neither header is copied unchanged. A damaged container is\n"
    "         reported with the installer's result code, and OUT is not written.\n"
    "info     shows the container kind and the header fields of each IN, and\n"
    "         decodes its stream (writing nothing) to check it against the\n"
    "         length the header states.\n"
    "-r       IN and OUT are directories: the whole tree is packed or expanded.\n"
    "         pack writes each file under the packed name the installer looks\n"
    "         for (SETUP.EXE as SETUP.EX$, README as README.$, A.B as A.B$),\n"
    "         names in upper case; SETUP.INF is copied plain under its own\n"
    "         name (the installer reads the script plain). expand writes each\n"
    "         file under the name its header stores the extension of, or with\n"
    "         the '$' of a packed name taken off where that is unambiguous\n"
    "         (README.$ -> README, A.B$ -> A.B); other names are kept. Paths\n"
    "         are built from the names as listed; a link is followed only when\n"
    "         it leads to a file or directory inside IN.\n"
    "-v       prints the sizes and the ratio of each file on standard error.\n"
    "\n"
    "IN may be - for standard input and OUT - for standard output (not with\n"
    "-r). An OUT that is a device or a FIFO is written directly. Every name\n"
    "written (OUT, each file of a tree, a stored name or extension) must be an\n"
    "8.3 name; a command that would break that, write a file over its own\n"
    "input, lead out of a tree or give two files one name is refused before\n"
    "anything is written. Options may come before or after the operands;\n"
    "-- ends them.\n"
    "\n"
    "Exit code: 0 done; 1 a file could not be packed or expanded, a command\n"
    "was refused (nothing written), or info found a broken container;\n"
    "2 usage error.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "cvpack: %s; try '--help'\n", message.c_str());
    return kExitUsage;
}

// A refusal made before anything was written.
int Refuse(const std::string& message) {
    // The text promises that nothing was written, so this may be called only before the first
    // output is opened.
    std::fprintf(stderr, "cvpack: %s; nothing written\n", message.c_str());
    return kExitFailed;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char above 0x7F can have.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The packed name the installer looks for: its own PackedName, given room
// for the two characters it may add.
std::string PackedNameOf(const std::string& name) {
    // Two characters may be added and one is the terminator. README has 6 characters, README.$ has
    // 8, and with its terminator it fills the 9 bytes given.
    std::vector<char> packed(name.size() + 3);
    PackedName(name.c_str(), packed.data(), static_cast<int>(packed.size()));
    return packed.data();
}

// Splits at the first dot, so a second dot falls into the extension and is refused there as a
// forbidden character: A.B.C gives the extension B.C. Lower case passes, so callers put names in
// upper case first.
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
            // The lower bound takes out control characters and the space. It also keeps a zero
            // byte away from strchr, which would find it as the terminator of the list.
            if (c < 0x21 || std::strchr(kForbidden, c) != nullptr) {
                return false;
            }
        }
    }
    return true;
}

// A file name as the installer would write or look for it: the last
// component, in upper case, must be an 8.3 name.
bool IsDosFileName(const fs::path& path) {
    return IsDosName(Upper(path.filename().string()));
}

// An extension that can stand after the dot of an 8.3 name.
bool IsDosExtension(const std::string& ext) {
    // The borrowed base X lets IsDosName do the work. The empty test comes first because IsDosName
    // accepts a name without an extension.
    return !ext.empty() && IsDosName("X." + ext);
}

// An empty original counts as 100.0%, which avoids a division by zero. 50 bytes of 200 give 25.0%.
std::string Percent(size_t part, size_t whole) {
    char text[32];
    std::snprintf(
        text, sizeof text, "%.1f%%",
        whole == 0 ? 100.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// ---- host input and output ----

bool ReadAll(int fd, Bytes* bytes) {
    // Input is taken in pieces of up to 64 KiB until read returns 0, so pipes and terminals of
    // unknown length work too. A read interrupted by a signal is simply repeated.
    uint8_t chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
}

// IN's bytes: "-" is standard input, read once.
bool ReadInput(const std::string& in, Bytes* bytes, std::string* error) {
    if (in == "-") {
        // Standard input cannot be read twice, so its bytes are kept for the whole process. In
        // "info - -" the second operand gets the same bytes as the first.
        static Bytes standardInput;
        static bool read = false;
        if (!read) {
            read = true;
            if (!ReadAll(STDIN_FILENO, &standardInput)) {
                *error = std::string("standard input: ") + std::strerror(errno);
                return false;
            }
        }
        *bytes = standardInput;
        return true;
    }
    std::ifstream file(in, std::ios::binary);
    if (!file) {
        *error = in + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets other state bits; bad() is set for a real read error.
    if (file.bad()) {
        *error = in + ": read failed";
        return false;
    }
    return true;
}

enum class OutputKind { kStandardOutput, kDirect, kFile };

// "-" is standard output; an OUT that exists and is neither a regular file
// nor a directory (a device, a FIFO) is opened and written as it is; any
// other OUT is written through a temporary file renamed into place.
OutputKind KindOfOutput(const std::string& out) {
    if (out == "-") {
        return OutputKind::kStandardOutput;
    }
    std::error_code ec;
    // The status is taken through links, so a link to a device counts as the device.
    fs::file_status status = fs::status(out, ec);
    // A directory falls through to kFile. Single-file commands refuse it earlier, in
    // CheckSingleOperands.
    if (!ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        return OutputKind::kDirect;
    }
    return OutputKind::kFile;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the pointer and the count move on by what it
        // took.
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 counts as failure too, otherwise the loop could go round without progress.
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool WriteOutput(const std::string& out, const Bytes& bytes, std::string* error) {
    OutputKind kind = KindOfOutput(out);
    if (kind == OutputKind::kStandardOutput) {
        if (!WriteAll(STDOUT_FILENO, bytes.data(), bytes.size())) {
            *error = std::string("standard output: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    if (kind == OutputKind::kDirect) {
        // Opened without O_CREAT or O_TRUNC: KindOfOutput has just found an existing device or
        // FIFO, and its permissions and kind are left alone.
        int fd = open(out.c_str(), O_WRONLY | O_CLOEXEC);
        bool ok = fd >= 0 && WriteAll(fd, bytes.data(), bytes.size());
        // Kept before close runs, since close may change errno and the message should name the
        // write or open error.
        int saved = errno;
        if (fd >= 0 && close(fd) != 0) {
            ok = false;
        }
        if (!ok) {
            *error = out + ": " + std::strerror(saved);
        }
        return ok;
    }
    // A fresh temporary name, created exclusively: a file or a link already
    // there under a fixed name would be written through (or lost).
    std::string pattern = out + ".cvpack-XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable, terminated buffer. The
    // temporary stands beside OUT, which keeps the rename below within one directory.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = out + ": cannot write (" + std::strerror(errno) + ")";
        return false;
    }
    fs::path temp = name.data();
    // The mode a plain create would give, not the temporary's private one.
    mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process.
    umask(mask);
    // mkstemp creates files that only the owner can use. With a mask of 022 the output gets mode
    // 0644.
    bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes.data(), bytes.size());
    // Some file systems report a failed write only at close, so the result counts as part of
    // writing.
    if (close(fd) != 0) {
        written = false;
    }
    if (!written) {
        *error = out + ": cannot write";
        std::error_code ignored;
        // Until the rename, an existing OUT has not been touched; removing the temporary leaves
        // the directory as it was.
        fs::remove(temp, ignored);
        return false;
    }
    std::error_code ec;
    // The rename replaces an existing OUT in one step, so a reader sees either the old contents or
    // the complete new ones. If OUT is a link, the link itself is replaced, not the file it points
    // to.
    fs::rename(temp, out, ec);
    if (ec) {
        *error = out + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Puts the host file from (complete) at out: a rename where out is a plain
// path, else a copy.
bool MoveOutput(const fs::path& from, const std::string& out, std::string* error) {
    // A failed rename, for instance across two file systems, is no error yet: control falls
    // through to the copy. The copy leaves from in place, for the caller's scratch directory to
    // clean up.
    if (KindOfOutput(out) == OutputKind::kFile) {
        std::error_code ec;
        fs::rename(from, out, ec);
        if (!ec) {
            return true;
        }
    }
    Bytes bytes;
    return ReadInput(from.string(), &bytes, error) && WriteOutput(out, bytes, error);
}

// Gives `to` the date and time of `from`, as the installer does for the
// files it copies.
void KeepTime(const fs::path& from, const fs::path& to) {
    // Failures are ignored on purpose of the signature: the output is complete by now, and a
    // missing time does not undo it.
    std::error_code ec;
    fs::file_time_type when = fs::last_write_time(from, ec);
    if (!ec) {
        fs::last_write_time(to, when, ec);
    }
}

// The checks of a single-file command's operands, before anything is
// written: IN and OUT must not be one file, and an OUT that becomes a file
// must have an 8.3 name. 0, or the exit code of the refusal.
int CheckSingleOperands(const std::string& in, const std::string& out) {
    // Standard output and devices have no file name to check and cannot replace IN by a rename, so
    // they skip the tests below.
    if (out == "-" || KindOfOutput(out) == OutputKind::kDirect) {
        return kExitOk;
    }
    std::error_code ec;
    if (fs::is_directory(out, ec)) {
        return Refuse(out + ": a directory (without -r OUT names a file)");
    }
    // The existence test comes first because equivalent needs both paths to exist. It compares the
    // files behind the paths, so a link to IN or another spelling of its path is caught as well.
    if (in != "-" && fs::exists(out, ec) && fs::equivalent(in, out, ec)) {
        return Refuse(in + " and " + out + " are the same file");
    }
    if (!IsDosFileName(out)) {
        return Refuse(out + ": \"" + fs::path(out).filename().string() + "\" is not an 8.3 name");
    }
    return kExitOk;
}

// ---- pack ----

struct PackOptions {
    // What Pack goes by: false gives the SZ container. ParseCommandLine also sets it when a KWAJ
    // field is asked for.
    bool kwaj = false;
    // Serves to refuse --sz together with KWAJ options; packing itself does not read it.
    bool sz = false;
    bool length = false;
    // True with an empty nameValue means that the name is taken from the input file. ext and
    // extValue work the same way.
    bool name = false;
    bool ext = false;
    std::string nameValue;  // given with --name=NAME
    std::string extValue;
    bool recursive = false;
    bool verbose = false;
};

// The KWAJ fields for a file of the given name (upper case). False, with a
// message, when a stored name or extension would not be 8.3.
bool KwajFieldsFor(const std::string& fileName, const PackOptions& options,
                   cvpack::KwajOptions* kwaj, std::string* error) {
    // SETUP.EXE with both fields asked for and no values given stores the name SETUP and the
    // extension EXE. A field that was not asked for stays empty, and the container writer then
    // leaves it out.
    kwaj->length = options.length;
    size_t dot = fileName.find('.');
    if (options.name) {
        kwaj->name =
            !options.nameValue.empty() ? Upper(options.nameValue) : fileName.substr(0, dot);
        // IsDosName also accepts a base with an extension, so a dot has to be refused separately
        // here.
        if (!IsDosName(kwaj->name) || kwaj->name.find('.') != std::string::npos) {
            *error = "stored name \"" + kwaj->name + "\" is not the name part of an 8.3 name";
            return false;
        }
    }
    if (options.ext) {
        kwaj->extension = !options.extValue.empty()
                              ? Upper(options.extValue)
                              : (dot == std::string::npos ? "" : fileName.substr(dot + 1));
        if (kwaj->extension.empty()) {
            // An empty extension would drop the field from the header. The single space keeps it,
            // and ExpandedName reads it as the sign to take the dot off. It is set in this branch
            // because a space would fail IsDosExtension.
            kwaj->extension = " ";  // restores a name without extension
        } else if (!IsDosExtension(kwaj->extension)) {
            *error = "stored extension \"" + kwaj->extension + "\" is not an 8.3 extension";
            return false;
        }
    }
    return true;
}

// PackKwaj gives no sign when a field is too long for the container, so kwaj must have passed
// KwajFieldsFor, which keeps the name to 8 characters and the extension to 3.
Bytes Pack(const Bytes& data, const PackOptions& options, const cvpack::KwajOptions& kwaj) {
    if (!options.kwaj) {
        return cvpack::PackSz(data.data(), data.size());
    }
    return cvpack::PackKwaj(data.data(), data.size(), kwaj);
}

// The first two sizes follow the direction of the command; the last two are the uncompressed and
// the packed size in both directions. Expanding therefore passes its output size as original and
// its input size as packed.
void ReportSizes(const std::string& from, size_t fromSize, const std::string& to, size_t toSize,
                 size_t original, size_t packed) {
    std::fprintf(stderr, "cvpack: %s (%zu bytes) -> %s (%zu bytes), packed %s of the original\n",
                 from.c_str(), fromSize, to.c_str(), toSize, Percent(packed, original).c_str());
}

int PackFile(const std::string& in, const std::string& out, const PackOptions& options) {
    if (int refused = CheckSingleOperands(in, out)) {
        return refused;
    }
    cvpack::KwajOptions kwaj;
    std::string error;
    if (options.kwaj) {
        std::string fileName = in == "-" ? std::string() : Upper(fs::path(in).filename().string());
        // A name or extension without a given value would come from the file name, which standard
        // input does not have.
        if (in == "-" && ((options.name && options.nameValue.empty()) ||
                          (options.ext && options.extValue.empty()))) {
            return UsageError("standard input has no name: give --name=NAME and --ext=EXT");
        }
        if (!KwajFieldsFor(fileName, options, &kwaj, &error)) {
            return Refuse(in + ": " + error);
        }
    }
    Bytes data;
    if (!ReadInput(in, &data, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    // The expanded length is a 32-bit header field. The limit stays one below the largest value
    // such a field can hold.
    if (data.size() > 0xFFFFFFFEull) {
        std::fprintf(stderr, "cvpack: %s: too large for a container\n", in.c_str());
        return kExitFailed;
    }
    Bytes packed = Pack(data, options, kwaj);
    if (!WriteOutput(out, packed, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    // The installer gives each installed file the date and time of its
    // source on the disk, so the packed file carries the original's.
    if (in != "-" && KindOfOutput(out) == OutputKind::kFile) {
        // This has to follow WriteOutput, because writing the file sets its time anew. Standard
        // input has no time to pass on, and a device or standard output gets none.
        KeepTime(in, out);
    }
    if (options.verbose) {
        ReportSizes(in, data.size(), out, packed.size(), data.size(), packed.size());
    }
    return kExitOk;
}

// ---- trees ----

// One file of a tree command: where it comes from and the path below OUT it
// is written to.
struct TreeTarget {
    // Points into the file list of the TreeListing, which must outlive the targets and must not
    // change while they are in use.
    const cvpack::TreeFile* file;
    // One entry for each path component, with the file name last.
    std::vector<std::string> names;  // below OUT
    std::string storedExtension;     // expand: what the header stores
    bool container = false;          // expand: a container, not a plain file
};

fs::path JoinBelow(const fs::path& root, const std::vector<std::string>& names) {
    fs::path out = root;
    for (const std::string& name : names) {
        out /= name;
    }
    return out;
}

// Builds a key that ignores case from the first count components. For docs and a.txt a count of 2
// gives DOCS/A.TXT/ and a count of 1 gives DOCS/. Files and directories share this form, so
// CheckTargets can look up one among the other.
std::string Key(const std::vector<std::string>& names, size_t count) {
    std::string key;
    for (size_t i = 0; i < count; ++i) {
        key += Upper(names[i]) + "/";
    }
    return key;
}

// The checks common to both tree commands, on the planned targets: every
// name 8.3, no two sources for one output name (nor a file and a directory),
// nothing written inside IN or, through a link already in OUT, outside OUT.
void CheckTargets(const fs::path& in, const fs::path& out, const std::vector<TreeTarget>& targets,
                  std::vector<std::string>* problems) {
    // canonical throws when the path does not exist; main has already checked that IN is a
    // directory.
    const fs::path inside = fs::canonical(in);
    const fs::path outResolved = cvpack::ResolvedPath(out);
    std::map<std::string, std::string> files;        // key -> source shown
    std::map<std::string, std::string> directories;  // key -> source shown
    for (const TreeTarget& target : targets) {
        const std::string& shown = target.file->shown;
        bool named = true;
        for (size_t i = 0; i < target.names.size(); ++i) {
            // Each component is checked, not just the file name, since the directories below OUT
            // are created under these names too.
            if (!IsDosName(Upper(target.names[i]))) {
                problems->push_back(shown + ": \"" + target.names[i] + "\" is not an 8.3 name");
                named = false;
                break;
            }
        }
        if (!named) {
            // A badly named target is reported once and takes no part in the checks for clashes
            // and links.
            continue;
        }
        // The proper prefixes are the directories the file needs: A, B, C.TXT gives A/ and A/B/.
        // emplace keeps the first source that needed each one, and that one is named in the
        // message.
        for (size_t i = 1; i < target.names.size(); ++i) {
            directories.emplace(Key(target.names, i), shown);
        }
        std::string key = Key(target.names, target.names.size());
        // emplace does not replace an existing entry, so at then points to the earlier source of
        // the same output name. The sources a.txt and A.TXT meet in the key A.TXT/.
        auto [at, fresh] = files.emplace(key, shown);
        if (!fresh) {
            problems->push_back(shown + " and " + at->second + " would both be written as " +
                                JoinBelow(out, target.names).string());
        }
        // Links already present below OUT are resolved before the comparison, so a path that looks
        // as if it stays below OUT is judged by where it really leads.
        fs::path written = cvpack::ResolvedPath(JoinBelow(out, target.names));
        if (!cvpack::PathInside(outResolved, written)) {
            problems->push_back(shown + ": " + JoinBelow(out, target.names).string() +
                                " leads through a link to " + written.string() + ", outside " +
                                out.string());
        } else if (cvpack::PathInside(inside, written)) {
            problems->push_back(shown + ": " + JoinBelow(out, target.names).string() +
                                " lies inside " + in.string());
        }
    }
    // Done after the loop, because the file may be listed before or after the one that needs the
    // directory. A source written as DOC clashes with one written as DOC/X: both have the key
    // DOC/.
    for (const auto& [key, shown] : files) {
        auto dir = directories.find(key);
        if (dir != directories.end()) {
            problems->push_back(shown + " would be written where " + dir->second +
                                " needs a directory");
        }
    }
}

int ReportProblems(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "cvpack: %s\n", problem.c_str());
    }
    std::fprintf(stderr, "cvpack: %zu problem%s; nothing written\n", problems.size(),
                 problems.size() == 1 ? "" : "s");
    return kExitFailed;
}

bool MakeParents(const fs::path& target, std::string* error) {
    std::error_code ec;
    // Directories that exist already are no error, so files sharing a parent can each call this.
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        *error = target.parent_path().string() + ": " + ec.message();
        return false;
    }
    return true;
}

// The installer's script, which a distribution holds plain.
bool IsSetupScript(const std::string& upperName) {
    return upperName == "SETUP.INF";
}

// Works in two passes. The first plans all the names and collects the problems, and any problem
// ends the command before a directory or file is made. In the second, a file that fails is
// reported, the others are still written, and the exit code is kExitFailed.
int PackTree(const fs::path& in, const fs::path& out, const PackOptions& options) {
    cvpack::TreeListing listing;
    cvpack::WalkTree(in, &listing);
    // Starts with what the tree walk refused, so that the user sees all the problems in one run.
    std::vector<std::string> problems = listing.problems;
    std::vector<TreeTarget> targets;
    for (const cvpack::TreeFile& file : listing.files) {
        TreeTarget target{&file, {}, {}, false};
        for (const std::string& name : file.names) {
            target.names.push_back(Upper(name));
        }
        // The test goes by the last component alone, so a SETUP.INF in a subdirectory stays plain
        // as well.
        if (IsSetupScript(target.names.back())) {
            // kept plain: the installer reads its script plain
        } else if (IsDosName(target.names.back())) {
            // SETUP.EXE becomes SETUP.EX$ here. The name has just passed the 8.3 check.
            target.names.back() = PackedNameOf(target.names.back());
        } else {
            target.names.back() = file.names.back();  // refused below, as listed
        }
        // Fields are tried here just for their error, while refusing is still possible; the second
        // pass works them out again for the container. A name that is not 8.3 is left to
        // CheckTargets, so it is not reported twice.
        if (options.kwaj && IsDosName(Upper(file.names.back()))) {
            cvpack::KwajOptions kwaj;
            std::string error;
            if (!KwajFieldsFor(Upper(file.names.back()), options, &kwaj, &error)) {
                problems.push_back(file.shown + ": " + error);
            }
        }
        targets.push_back(target);
    }
    CheckTargets(in, out, targets, &problems);
    if (!problems.empty()) {
        return ReportProblems(problems);
    }
    int status = kExitOk;
    for (const TreeTarget& target : targets) {
        fs::path written = JoinBelow(out, target.names);
        std::string error;
        Bytes data;
        cvpack::KwajOptions kwaj;
        // The steps run in this order and stop at the first failure, so error holds the message of
        // the step that failed.
        if (!MakeParents(written, &error) ||
            !ReadInput(target.file->source.string(), &data, &error) ||
            (options.kwaj &&
             !KwajFieldsFor(Upper(target.file->names.back()), options, &kwaj, &error))) {
            std::fprintf(stderr, "cvpack: %s\n", error.c_str());
            status = kExitFailed;
            continue;
        }
        // The script keeps its bytes even under --kwaj. The name tested is the planned one,
        // already in upper case.
        Bytes packed = IsSetupScript(target.names.back()) ? data : Pack(data, options, kwaj);
        if (!WriteOutput(written.string(), packed, &error)) {
            std::fprintf(stderr, "cvpack: %s\n", error.c_str());
            status = kExitFailed;
            continue;
        }
        KeepTime(target.file->source, written);
        if (options.verbose) {
            ReportSizes(target.file->shown, data.size(), written.string(), packed.size(),
                        data.size(), packed.size());
        }
    }
    return status;
}

// ---- expanding through the installer's code ----

// The scratch directory that the machine's drive C: maps; removed on exit.
struct Scratch {
    // Stays empty until mkdtemp has succeeded, so a failed start removes nothing.
    fs::path dir;
    ~Scratch() {
        if (!dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
};

// The same files as IN.PAK and OUT.DAT in the scratch directory, as the machine names them; the
// host side and these names must change together.
const char kDosInput[] = "C:\\IN.PAK";
const char kDosOutput[] = "C:\\OUT.DAT";

// Makes the scratch directory inside near, so that the caller can choose the file system and later
// move the result out by a rename. When near is not a directory, the system's temporary directory
// is used instead.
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
    // Set before the boot, so the directory is removed even when the machine does not start.
    scratch->dir = buffer.data();
    machine::Config config;
    machine::DriveSpec drive;
    drive.letter = 'C';
    // The machine writes its output below this directory; the finished file reaches OUT through
    // host code alone.
    drive.disks.push_back(scratch->dir.string());
    config.drives.push_back(drive);
    config.startPath = std::string("C:\\CVPACK.EXE");
    config.memoryBudget = 1 << 20;
    return machine::Boot(config, error);
}

// Puts IN in as C:\IN.PAK: a hard link to the file it names (through any
// links), else a copy; standard input is copied.
bool StageInput(const std::string& in, const Scratch& scratch, std::string* error) {
    fs::path staged = scratch.dir / "IN.PAK";
    std::error_code ec;
    // One scratch directory serves all the files of a tree or of info, so whatever the previous
    // file left is cleared. create_hard_link would fail on an existing IN.PAK.
    fs::remove(staged, ec);
    fs::remove(scratch.dir / "OUT.DAT", ec);
    ec.clear();
    if (in == "-") {
        Bytes bytes;
        return ReadInput(in, &bytes, error) && WriteOutput(staged.string(), bytes, error);
    }
    // Links are resolved first, because a hard link made to a symbolic link may refer to the link
    // instead of its file.
    fs::path source = fs::canonical(in, ec);
    if (!ec) {
        // A hard link costs no copying, however large the file is. It is impossible across file
        // systems, and then the file is copied.
        fs::create_hard_link(source, staged, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(source, staged, ec);
        }
    }
    if (ec) {
        *error = in + ": " + ec.message();
        return false;
    }
    return true;
}

std::string KindName(int kind) {
    return kind == kPackedKindKwaj ? "KWAJ" : kind == kPackedKindSz ? "SZ" : "none";
}

// The outcome tells which result of ExpandOne counts: kBroken comes with the installer's code,
// kHostError with a message. The other two mean that OUT has been written.
enum ExpandOutcome { kExpanded, kCopiedPlain, kBroken, kHostError };

// Opens the staged input and reads its header: 2 with the input handle
// open, -1 (not a container) or another negative code with it closed.
int16_t OpenStaged(int* input, std::string* storedExtension) {
    *input = dos::DosOpen(kDosInput, dos::kOpenRead);
    if (*input < 0) {
        // An input the machine cannot open is passed on as a read failure, so ReportExpand shows
        // it with a result code like a broken container.
        return kPackedReadFailed;
    }
    // After a result that is not negative, the caller owns the handle and must close it and call
    // ReleasePacked. After a negative one it has nothing to do.
    int16_t opened = OpenPacked(*input);
    if (opened < 0) {
        dos::DosClose(*input);
        *input = -1;
        return opened;
    }
    *storedExtension = PackedStoredExtension();
    return opened;
}

// Expands (or copies, when IN carries no header) IN into OUT. On kBroken,
// *code holds the installer's result code; *sizes the bytes in and out.
ExpandOutcome ExpandOne(const std::string& in, const std::string& out, const Scratch& scratch,
                        int* code, size_t* inSize, size_t* outSize, std::string* error) {
    if (!StageInput(in, scratch, error)) {
        return kHostError;
    }
    std::error_code ec;
    *inSize = static_cast<size_t>(fs::file_size(scratch.dir / "IN.PAK", ec));
    int input = -1;
    std::string extension;
    int16_t opened = OpenStaged(&input, &extension);
    // Tested ahead of the other negative codes, because a plain file is a normal input and not a
    // broken container.
    if (opened == kPackedNotContainer) {
        // Copied, never renamed: the staged input may be a hard link to IN,
        // and OUT must not share IN's storage.
        Bytes bytes;
        if (!ReadInput((scratch.dir / "IN.PAK").string(), &bytes, error) ||
            !WriteOutput(out, bytes, error)) {
            return kHostError;
        }
        *outSize = *inSize;
        return kCopiedPlain;
    }
    if (opened < 0) {
        *code = opened;
        return kBroken;
    }
    // The output is made inside the machine and not at OUT, so a stream that breaks halfway leaves
    // an existing OUT as it was.
    int output = dos::DosCreate(kDosOutput, 0);
    if (output < 0) {
        dos::DosClose(input);
        *error = out + ": cannot create the output in the machine";
        return kHostError;
    }
    // The result is the number of bytes written, or a negative code when decoding fails.
    int32_t result = ExpandToFile(input, output, kExpandNoLimit, 0, 1);
    // Both handles are closed before the host renames or removes OUT.DAT, on the failing path as
    // well as on the good one.
    dos::DosClose(input);
    dos::DosClose(output);
    ReleasePacked();
    if (result < 0) {
        fs::remove(scratch.dir / "OUT.DAT", ec);
        *code = result;
        return kBroken;
    }
    *outSize = static_cast<size_t>(result);
    if (!MoveOutput(scratch.dir / "OUT.DAT", out, error)) {
        fs::remove(scratch.dir / "OUT.DAT", ec);
        return kHostError;
    }
    return kExpanded;
}

// The name a packed file is expanded under in a tree: the stored extension
// restores it as the installer does; otherwise the '$' of "NAME.$" and
// "NAME.X$" comes off, and other names are kept.
std::string ExpandedName(const std::string& name, const std::string& storedExtension) {
    // A name that does not end in the dollar sign is kept, whatever extension the header stores.
    if (name.empty() || name.back() != '$') {
        return name;
    }
    size_t dot = name.rfind('.');
    if (!storedExtension.empty()) {
        if (dot == std::string::npos) {
            return name;
        }
        // The single space that packing stores for a file without extension: README.$ becomes
        // README, and the dot goes too.
        if (storedExtension[0] == ' ') {
            return name.substr(0, dot);
        }
        // FOO.EX$ with the stored extension EXE becomes FOO.EXE. The dot is kept by taking one
        // character more than its position.
        return name.substr(0, dot + 1) + storedExtension;
    }
    if (dot == std::string::npos) {
        return name;
    }
    // Without a stored extension the length decides. README.$ has length 1 and gives README, A.B$
    // has length 2 and gives A.B. SETUP.EX$ has length 3: the dollar sign replaced a letter that
    // is not known, so the name stays.
    size_t extLength = name.size() - dot - 1;  // the '$' included
    if (extLength == 1) {
        return name.substr(0, dot);
    }
    if (extLength == 2) {
        return name.substr(0, name.size() - 1);
    }
    return name;
}

// Broken containers are shown by their result code, host errors by their message, since ExpandOne
// fills in just one of the two.
int ReportExpand(const std::string& in, ExpandOutcome outcome, int code, const std::string& error) {
    if (outcome == kBroken) {
        std::fprintf(stderr, "cvpack: %s: broken container (result %d)\n", in.c_str(), code);
        return kExitFailed;
    }
    if (outcome == kHostError) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int ExpandFile(const std::string& in, const std::string& out, bool verbose) {
    if (int refused = CheckSingleOperands(in, out)) {
        return refused;
    }
    Scratch scratch;
    std::string error;
    // A bare file name has an empty parent path, which stands for the current directory.
    // Scratching beside OUT lets MoveOutput finish with a rename in the usual case.
    fs::path outDir =
        fs::path(out).parent_path().empty() ? fs::path(".") : fs::path(out).parent_path();
    if (KindOfOutput(out) != OutputKind::kFile) {
        // Nothing can be renamed onto a device or standard output, and the directory of a device
        // is no place for scratch files.
        outDir = fs::temp_directory_path();
    }
    if (!BootScratch(outDir, &scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    int code = 0;
    size_t inSize = 0;
    size_t outSize = 0;
    ExpandOutcome outcome = ExpandOne(in, out, scratch, &code, &inSize, &outSize, &error);
    if (outcome == kExpanded || outcome == kCopiedPlain) {
        // The time is taken from IN itself, after the output has reached its final place.
        if (in != "-" && KindOfOutput(out) == OutputKind::kFile) {
            KeepTime(in, out);
        }
        if (verbose) {
            ReportSizes(in, inSize, out, outSize, outSize, inSize);
        }
    }
    return ReportExpand(in, outcome, code, error);
}

// Each input is staged twice: once to read the stored extension and plan the names, and once to
// expand it. Nothing is written below OUT until the first round has ended without problems.
int ExpandTree(const fs::path& in, const fs::path& out, bool verbose) {
    cvpack::TreeListing listing;
    cvpack::WalkTree(in, &listing);
    std::vector<std::string> problems = listing.problems;
    Scratch scratch;
    std::string error;
    if (!BootScratch(fs::temp_directory_path(), &scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    // First every header, for the names: nothing is written before all the
    // names are known to be sound.
    std::vector<TreeTarget> targets;
    // Keys of the output names planned so far, in the form that Key gives them.
    std::set<std::string> taken;
    for (const cvpack::TreeFile& file : listing.files) {
        // Unlike packing, expanding keeps the spelling of the listed names; the comparisons go
        // through Key and Upper.
        TreeTarget target{&file, file.names, {}, false};
        int input = -1;
        if (!StageInput(file.source.string(), scratch, &error)) {
            problems.push_back(error);
            continue;
        }
        int16_t opened = OpenStaged(&input, &target.storedExtension);
        // Only the header is wanted in this pass, so the handle and the decoder's state are given
        // up at once. A damaged header leaves container false and the name unchanged; ExpandOne
        // reports it in the second pass.
        if (opened >= 0) {
            dos::DosClose(input);
            ReleasePacked();
            target.container = true;
        }
        std::string& name = target.names.back();
        if (target.container) {
            // The extension comes from the file's contents and becomes part of an output path, so
            // it has to pass the 8.3 rule before it is joined to a name. The single space is the
            // mark for no extension.
            if (!target.storedExtension.empty() && target.storedExtension != " " &&
                !IsDosExtension(target.storedExtension)) {
                std::string shownExt;
                for (unsigned char c : target.storedExtension) {
                    char hex[8];
                    // Bytes that cannot be printed are shown in hexadecimal, so they do not reach
                    // the terminal: a byte of 7 appears as \x07.
                    std::snprintf(hex, sizeof hex, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
                    shownExt += hex;
                }
                problems.push_back(file.shown + ": the stored extension \"" + shownExt +
                                   "\" is not an 8.3 extension");
                continue;
            }
            std::string restored = ExpandedName(name, target.storedExtension);
            // README.$ beside README: the second keeps its packed name.
            if (!taken.count(Key(target.names, target.names.size() - 1) + Upper(restored) + "/")) {
                // Reached when no earlier file has claimed the restored name in the same
                // directory. Otherwise the packed name stands, and CheckTargets still reports any
                // name planned twice.
                name = restored;
            }
        }
        taken.insert(Key(target.names, target.names.size()));
        targets.push_back(target);
    }
    CheckTargets(in, out, targets, &problems);
    if (!problems.empty()) {
        return ReportProblems(problems);
    }
    int status = kExitOk;
    for (const TreeTarget& target : targets) {
        fs::path written = JoinBelow(out, target.names);
        int code = 0;
        size_t inSize = 0;
        size_t outSize = 0;
        // Stays like this when the parents cannot be made; error then holds MakeParents' message,
        // and ReportExpand prints it like any other host error.
        ExpandOutcome outcome = kHostError;
        if (MakeParents(written, &error)) {
            outcome = ExpandOne(target.file->source.string(), written.string(), scratch, &code,
                                &inSize, &outSize, &error);
        }
        if (outcome == kExpanded || outcome == kCopiedPlain) {
            KeepTime(target.file->source, written);
            if (verbose) {
                ReportSizes(target.file->shown, inSize, written.string(), outSize, outSize, inSize);
            }
        }
        // The larger code is kept, so a later success does not hide an earlier failure, and the
        // loop goes on to the remaining files.
        status = std::max(status, ReportExpand(target.file->shown, outcome, code, error));
    }
    return status;
}

// ---- info ----

// Decodes the stream of the container just opened at input, writing
// nothing, and tells how it ends against the stated length: "" when it
// ends there, else what is wrong.
std::string CheckStream(int input, uint32_t stated) {
    // Output bytes stated - 1 and stated (0 alone for an empty file): one
    // of them arrives when the stream ends at its stated length, both when
    // it goes on past it, none when it ends before.
    uint8_t tail[2];
    // For a stated length of 100, 99 bytes are skipped and 2 asked for: a stream of 100 bytes
    // gives 1, a longer one 2, a shorter one 0. For a stated length of 0 one byte is asked for,
    // and getting it means that the stream is too long.
    uint32_t skip = stated == 0 ? 0 : stated - 1;
    int32_t size = stated == 0 ? 1 : 2;
    int32_t got = ExpandToMemory(input, tail, size, skip, 1);
    // A negative count is a decoder error and has to be sorted out before the comparisons, which
    // would take it for a short stream.
    if (got < 0) {
        return "decoding fails (result " + std::to_string(got) + ")";
    }
    int32_t expected = stated == 0 ? 0 : 1;
    if (got < expected) {
        return "the stream ends before its stated length";
    }
    if (got > expected) {
        return "the stream goes on past its stated length";
    }
    return "";
}

int InfoOne(const std::string& in, const Scratch& scratch) {
    std::string error;
    if (!StageInput(in, scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    // Opened here and not through OpenStaged, because the length of the file is wanted as well,
    // even when the header turns out to be damaged.
    int input = dos::DosOpen(kDosInput, dos::kOpenRead);
    if (input < 0) {
        std::fprintf(stderr, "cvpack: %s: cannot be opened in the machine\n", in.c_str());
        return kExitFailed;
    }
    long fileLength = dos::DosFileLength(input);
    int16_t opened = OpenPacked(input);
    // A plain file is a valid answer for info and leaves the exit code at 0.
    if (opened == kPackedNotContainer) {
        dos::DosClose(input);
        std::printf("%s: not a container (%ld bytes, copied unchanged by the installer)\n",
                    in.c_str(), fileLength);
        return kExitOk;
    }
    if (opened < 0) {
        dos::DosClose(input);
        std::fprintf(stderr, "cvpack: %s: broken container (result %d)\n", in.c_str(), opened);
        return kExitFailed;
    }
    const PackedHeader* header = CurrentPackedHeader();
    std::printf("%s: %s container, method %d\n", in.c_str(), KindName(header->kind).c_str(),
                header->method);
    std::printf("  file length:     %ld\n", fileLength);
    std::printf("  data offset:     %u\n", header->dataOffset);
    if (header->kind == kPackedKindKwaj) {
        std::printf("  flags:           0x%04X\n", header->flags);
    }
    uint32_t stated = header->expandedLength;
    // A marker tells a missing length from a stored length of 0, which is valid for an empty file.
    if (stated != kPackedNoLength) {
        std::printf("  expanded length: %u\n", stated);
        // The file length includes the header, so the ratio covers the whole container and not the
        // coded data alone.
        std::printf("  packed:          %s of the expanded length\n",
                    Percent(static_cast<size_t>(fileLength), stated).c_str());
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
    int status = kExitOk;
    // Without a stated length there is nothing to compare with, so the stream is not decoded and
    // the exit code stays 0.
    if (stated != kPackedNoLength) {
        std::string problem = CheckStream(input, stated);
        std::printf("  stream:          %s\n", problem.empty() ? "ends at the stated length"
                                                               : (problem + " (broken)").c_str());
        if (!problem.empty()) {
            // The report on standard output has the problem too; this line brings it to someone
            // who has redirected the report.
            std::fprintf(stderr, "cvpack: %s: %s\n", in.c_str(), problem.c_str());
            status = kExitFailed;
        }
    } else {
        std::printf("  stream:          not checked (no length stated)\n");
    }
    // The handle stays open until here because CheckStream reads the coded data through it.
    dos::DosClose(input);
    ReleasePacked();
    return status;
}

int Info(const std::vector<std::string>& files) {
    Scratch scratch;
    std::string error;
    // One machine serves all the operands; StageInput swaps the file on its drive C: for each of
    // them.
    if (!BootScratch(fs::temp_directory_path(), &scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    int status = kExitOk;
    for (const std::string& in : files) {
        status = std::max(status, InfoOne(in, scratch));
    }
    return status;
}

// ---- the command line ----

struct CommandLine {
    std::string command;
    PackOptions options;
    std::vector<std::string> operands;
    bool help = false;
    bool version = false;
};

// Options before or after the operands, "--opt=value" for the options that
// take one, "--" ending the options. "" or the usage error.
std::string ParseCommandLine(const std::vector<std::string>& args, CommandLine* line) {
    bool optionsEnded = false;
    // Remembered as typed, without values, so that expand and info can name the first option that
    // belongs to pack. The command may come after its options, so this cannot be judged inside the
    // loop.
    std::vector<std::string> packOnly;
    for (const std::string& a : args) {
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone dash is an operand, since it stands for standard input or output. An empty
        // argument is one too, and testing for it first keeps a[0] away from an empty string.
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            // The first word that is not an option is the command, even after the double dash.
            if (line->command.empty()) {
                line->command = a;
            } else {
                line->operands.push_back(a);
            }
            continue;
        }
        std::string name = a;
        std::string value;
        bool hasValue = false;
        size_t equals = a.find('=');
        // Only long options are split at the equals sign. An argument such as -r=x stays whole and
        // ends as an unknown option.
        if (a.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = a.substr(0, equals);
            value = a.substr(equals + 1);
            hasValue = true;
        }
        bool takesValue = name == "--name" || name == "--ext";
        if (hasValue && !takesValue) {
            return name + " takes no value";
        }
        // PackOptions shows a missing value as an empty string, so an empty value given by the
        // user could not be told from none.
        if (takesValue && hasValue && value.empty()) {
            return name + "= needs a value (or give " + name + " alone)";
        }
        if (name == "--help" || name == "-h") {
            line->help = true;
        } else if (name == "--version") {
            line->version = true;
        } else if (name == "-r") {
            line->options.recursive = true;
        } else if (name == "-v" || name == "--verbose") {
            line->options.verbose = true;
        } else if (name == "--kwaj") {
            line->options.kwaj = true;
            packOnly.push_back(name);
        } else if (name == "--sz") {
            line->options.sz = true;
            packOnly.push_back(name);
        } else if (name == "--length") {
            line->options.length = true;
            packOnly.push_back(name);
        } else if (name == "--name") {
            line->options.name = true;
            line->options.nameValue = value;
            packOnly.push_back(name);
        } else if (name == "--ext") {
            line->options.ext = true;
            line->options.extValue = value;
            packOnly.push_back(name);
        } else {
            return "unknown option \"" + a + "\"";
        }
    }
    // Help and version need neither a command nor operands, so they leave before those checks. An
    // unknown option has already been refused in the loop.
    if (line->help || line->version) {
        return "";
    }
    if (line->command.empty()) {
        return "no command given";
    }
    const std::string& command = line->command;
    if (command != "pack" && command != "expand" && command != "info") {
        return "unknown command \"" + command + "\"";
    }
    if (command != "pack" && !packOnly.empty()) {
        return "option \"" + packOnly.front() + "\" belongs to pack";
    }
    PackOptions& options = line->options;
    if (command == "info" && options.recursive) {
        return "info takes files, not -r";
    }
    bool fields = options.length || options.name || options.ext;
    // Tested before the fields switch kwaj on, so that --sz with --length is refused and does not
    // turn into a KWAJ container.
    if (options.sz && (options.kwaj || fields)) {
        return "--sz carries no optional fields; use --kwaj";
    }
    if (fields) {
        options.kwaj = true;
    }
    // A single given value would be stored for every file of the tree; without values the fields
    // come from each file's own name.
    if (options.recursive && (!options.nameValue.empty() || !options.extValue.empty())) {
        return "--name=NAME and --ext=EXT name one file; with -r use --name, --ext";
    }
    // Just the lengths are checked here, as a usage error. KwajFieldsFor checks the characters
    // later and ends in a refusal.
    if (options.nameValue.size() > 8 || options.extValue.size() > 3) {
        return "a stored name has up to 8 characters, an extension up to 3";
    }
    if (command == "info") {
        // After these checks there is at least one operand for info and exactly two for pack and
        // expand. main relies on this when it takes the operands by index.
        if (line->operands.empty()) {
            return "info takes one IN or more";
        }
    } else if (line->operands.size() != 2) {
        return command + " takes IN and OUT";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The layout command reads its own options.
    for (size_t i = 0; i < args.size(); ++i) {
        // After a double dash the search stops, so layout is recognised only when it is the first
        // word ahead of one.
        if (args[i] == "--") {
            break;
        }
        if (args[i].empty() || args[i][0] != '-') {
            if (args[i] == "layout") {
                // Options before the word are kept and the word itself is dropped: "-v layout X"
                // calls RunLayout with -v and X.
                std::vector<std::string> rest(args.begin(), args.begin() + static_cast<long>(i));
                rest.insert(rest.end(), args.begin() + static_cast<long>(i) + 1, args.end());
                return cvpack::RunLayout(rest);
            }
            // The first word is some other command, so a later operand that happens to be called
            // layout is left alone.
            break;
        }
    }
    CommandLine line;
    // The word help counts only as the first argument. Elsewhere ParseCommandLine treats it as a
    // command or an operand.
    if (!args.empty() && args[0] == "help") {
        line.help = true;
    } else if (std::string error = ParseCommandLine(args, &line); !error.empty()) {
        return UsageError(error);
    }
    if (line.help) {
        std::fputs(kUsage, stdout);
        std::fputs(cvpack::kLayoutUsage, stdout);
        std::fputs(kHelp, stdout);
        std::fputs(cvpack::kLayoutHelp, stdout);
        return kExitOk;
    }
    if (line.version) {
        std::printf("cvpack %s\n", CVSETUP_VERSION);
        return kExitOk;
    }
    const PackOptions& options = line.options;
    std::error_code ec;
    // For info every operand is an input; for pack and expand only the first is, and OUT need not
    // exist yet.
    for (const std::string& in :
         line.command == "info" ? line.operands : std::vector<std::string>{line.operands[0]}) {
        if (in == "-") {
            if (options.recursive) {
                return UsageError("-r takes directories, not standard input");
            }
            continue;
        }
        // Links are followed, so a link to a file will do. A missing input is a usage error with
        // exit code 2, found before any scratch directory or output is made.
        if (options.recursive ? !fs::is_directory(in, ec) : !fs::is_regular_file(in, ec)) {
            return UsageError(in + (options.recursive ? ": not a directory" : ": not a file"));
        }
    }
    if (line.command == "info") {
        return Info(line.operands);
    }
    const std::string& in = line.operands[0];
    const std::string& out = line.operands[1];
    // A tree needs names below OUT, which a stream cannot give.
    if (options.recursive && out == "-") {
        return UsageError("-r writes a directory, not standard output");
    }
    if (line.command == "pack") {
        return options.recursive ? PackTree(in, out, options) : PackFile(in, out, options);
    }
    return options.recursive ? ExpandTree(in, out, options.verbose)
                             : ExpandFile(in, out, options.verbose);
}
