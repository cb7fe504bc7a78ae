// The rollback directory and its record, the hooks the file services call,
// and the undo.
//
// The record ("record" in the rollback directory) is a text file, one line
// per entry, fields apart by tabs, tabs, newlines and backslashes in paths
// written \t, \n and \\:
//   cvsetup-rollback 1          first line
//   root PATH                   a host directory of a mapped drive
//   op KIND PATH [PATH2] SAVE MODE   a change about to be made
//   left PATH STATE             what the run left at PATH after a change
//   image PATH                  PATH is a disk image (its redo log goes too)
// KIND is one of create, modify, delete, rename, mkdir, rmdir. SAVE names
// the copy of the old bytes ("-" for none), or "link:" and the old target
// of a symbolic link; MODE is the old host mode and modification time.
// STATE is "absent", "dir", "link TARGET", "file SIZE MTIME HASH", or for
// an image "image SIZE MTIME" (an image is not read whole after a change).
// Each op line is written and flushed (with its saved copy) before the
// change it names; undoing the ops newest first puts back what was there.
//
// A path already "covered" (made by the run, or whose old bytes are saved,
// or moved from such a path) needs no second copy: undoing the earlier op
// puts it back whatever happened to it since.
#include "machine/rollback.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/dos_files.h"
#include "machine/rollback_internal.h"
#include "machine/stop_request.h"

namespace {

constexpr char kRecordName[] = "record";
constexpr char kRecordHeader[] = "cvsetup-rollback 1";

struct RollbackState {
    bool active = false;
    std::string dir;
    int recordFd = -1;
    long saves = 0;
    std::set<std::string> covered;  // paths whose undo needs no new copy
    std::set<std::string> pending;  // covered paths being changed, not yet left
    std::set<std::string> images;   // disk images marked as such in the record
    long changes = 0;
    long stopAfter = 0;
};
RollbackState state;

// Clears the run's rollback state; the change counter and the stop a test
// asked for outlive runs.
void ResetState() {
    RollbackState fresh;
    fresh.stopAfter = state.stopAfter;
    fresh.changes = state.changes;
    state = fresh;
}

// ---- small host helpers: never through the DOS services or their faults

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(Unescape(line.substr(start, tab - start)));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SyncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = fsync(fd) == 0;
    (void)close(fd);  // only read
    return ok;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

long long NanoTime(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct timespec FromNano(long long ns) {
    struct timespec t {};
    t.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    t.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return t;
}

// FNV-1a over a file's bytes: enough to tell the run's bytes from others'.
bool HashFile(const std::string& path, uint64_t* hash) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    uint64_t h = 1469598103934665603ULL;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
        }
    }
    (void)close(fd);  // only read
    *hash = h;
    return n == 0;
}

bool ReadLink(const std::string& path, std::string* target) {
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) {
        return false;
    }
    target->assign(buffer, static_cast<size_t>(n));
    return true;
}

// The state of an entry as the record keeps it (see the header comment).
std::string StateOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return "absent";
    }
    if (S_ISDIR(st.st_mode)) {
        return "dir";
    }
    if (S_ISLNK(st.st_mode)) {
        std::string target;
        return ReadLink(path, &target) ? "link " + target : "link ?";
    }
    uint64_t hash = 0;
    if (!S_ISREG(st.st_mode) || !HashFile(path, &hash)) {
        return "other";
    }
    char text[96];
    std::snprintf(text, sizeof text, "file %lld %lld %016llx", static_cast<long long>(st.st_size),
                  NanoTime(st.st_mtim), static_cast<unsigned long long>(hash));
    return text;
}

// The state of an image as the record keeps it: its size and modification
// time, which any writer of the image changes.
std::string ImageStateOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return StateOf(path);
    }
    return "image " + std::to_string(static_cast<long long>(st.st_size)) + " " +
           std::to_string(NanoTime(st.st_mtim));
}

// Copies a regular file's bytes to a new file, flushed.
bool CopyBytes(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        (void)close(in);  // only read
        return false;
    }
    bool ok = true;
    char buffer[65536];
    while (true) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
        }
        if (n <= 0) {
            break;
        }
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = fsync(out) == 0 && ok;
    ok = close(out) == 0 && ok;
    (void)close(in);  // only read
    return ok;
}

// Appends a line; flushed to the disk unless it is a "left" line, which
// only narrows the undo (without it the path counts as the run's).
bool AppendRecord(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : "\t") + Escape(fields[i]);
    }
    line += '\n';
    bool flush = fields[0] != "left";
    return state.recordFd >= 0 && WriteAll(state.recordFd, line.data(), line.size()) &&
           (!flush || fdatasync(state.recordFd) == 0);
}

// Saves what undoing a change to an existing entry needs: the bytes, mode
// and time of a regular file, or the target of a symbolic link. Fills save
// and mode for the op line.
bool SaveEntry(const std::string& path, std::string* save, std::string* mode) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        *save = "-";
        *mode = "-";
        return true;  // nothing there: nothing to keep
    }
    *mode = std::to_string(st.st_mode & 07777) + " " + std::to_string(NanoTime(st.st_mtim));
    if (S_ISLNK(st.st_mode)) {
        std::string target;
        if (!ReadLink(path, &target)) {
            return false;
        }
        *save = "link:" + target;
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        *save = "-";
        return true;
    }
    std::string name = "save-" + std::to_string(++state.saves);
    if (!CopyBytes(path, state.dir + "/" + name) || !SyncDirectory(state.dir)) {
        return false;
    }
    *save = name;
    return true;
}

int Refused() {
    return dos::kErrAccessDenied;
}

void MoveCovered(const std::string& from, const std::string& to) {
    std::vector<std::string> moved;
    std::string prefix = from + "/";
    for (auto it = state.covered.lower_bound(from); it != state.covered.end();) {
        if (*it != from && it->compare(0, prefix.size(), prefix) != 0) {
            break;
        }
        moved.push_back(to + it->substr(from.size()));
        it = state.covered.erase(it);
    }
    state.covered.insert(moved.begin(), moved.end());
}

// ---- the undo

struct Op {
    std::string kind;
    std::string path;
    std::string path2;  // a rename's new path
    std::string save;
    std::string mode;
};

struct Record {
    std::vector<std::string> roots;
    std::vector<Op> ops;
    std::map<std::string, std::string> left;  // the last state the run left
    std::set<std::string> images;
};

bool ReadRecord(const std::string& dir, Record* record) {
    FILE* file = std::fopen((dir + "/" + kRecordName).c_str(), "re");
    if (file == nullptr) {
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(file);
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break;  // a line cut by a stop: its change was never made
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            if (line != kRecordHeader) {
                return false;
            }
            first = false;
            continue;
        }
        std::vector<std::string> f = SplitTabs(line);
        if (f[0] == "root" && f.size() == 2) {
            record->roots.push_back(f[1]);
        } else if (f[0] == "op" && (f.size() == 5 || f.size() == 6)) {
            Op op =
                f.size() == 5 ? Op{f[1], f[2], "", f[3], f[4]} : Op{f[1], f[2], f[3], f[4], f[5]};
            // Until a later line says what the change left, the path is the
            // run's whatever it holds.
            record->left.erase(op.path);
            record->left.erase(op.path2);
            record->ops.push_back(op);
        } else if (f[0] == "image" && f.size() == 2) {
            record->images.insert(f[1]);
        } else if (f[0] == "left" && f.size() == 3 && f[2] == "pending") {
            record->left.erase(f[1]);
        } else if (f[0] == "left" && f.size() == 3) {
            record->left[f[1]] = f[2];
        }
    }
    return !first;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ParseMode(const std::string& text, mode_t* mode, long long* mtime) {
    *mode = 0644;
    *mtime = -1;
    if (text != "-") {
        unsigned long m = 0;
        long long t = -1;
        if (std::sscanf(text.c_str(), "%lu %lld", &m, &t) == 2) {
            *mode = static_cast<mode_t>(m);
            *mtime = t;
        }
    }
}

// Puts the saved entry back at path: a file is written whole beside it and
// renamed into place, so path is never left cut.
bool RestoreSaved(const std::string& dir, const Op& op) {
    mode_t mode = 0;
    long long mtime = -1;
    ParseMode(op.mode, &mode, &mtime);
    if (op.save.rfind("link:", 0) == 0) {
        if (Exists(op.path) && !IsDirectory(op.path) && unlink(op.path.c_str()) != 0) {
            return false;
        }
        return symlink(op.save.substr(5).c_str(), op.path.c_str()) == 0;
    }
    std::string temporary = op.path + ".cvsetup-rollback";
    (void)unlink(temporary.c_str());  // a leftover of an earlier try; usually absent
    if (!CopyBytes(dir + "/" + op.save, temporary)) {
        (void)unlink(temporary.c_str());  // the half-made copy goes; the failure is what counts
        return false;
    }
    if (chmod(temporary.c_str(), mode) != 0) {
        (void)unlink(temporary.c_str());  // the half-made copy goes; the failure is what counts
        return false;
    }
    if (mtime >= 0) {
        struct timespec times[2] = {FromNano(mtime), FromNano(mtime)};
        if (utimensat(AT_FDCWD, temporary.c_str(), times, 0) != 0) {
            (void)unlink(temporary.c_str());  // the half-made copy goes; the failure is what counts
            return false;
        }
    }
    if (IsDirectory(op.path) || rename(temporary.c_str(), op.path.c_str()) != 0) {
        (void)unlink(temporary.c_str());  // the half-made copy goes; the failure is what counts
        return false;
    }
    return SyncDirectory(ParentOf(op.path));
}

// Undoes one op. Every step tolerates its change never having been made
// (a stop between the record and the change).
bool UndoOp(const std::string& dir, const Record& record, const Op& op, std::string* what) {
    if (op.kind == "create") {
        *what = "removed " + op.path;
        if (!Exists(op.path)) {
            return true;
        }
        // A directory where the run made a file was put there by someone else.
        return !IsDirectory(op.path) && unlink(op.path.c_str()) == 0;
    }
    if (op.kind == "modify" || op.kind == "delete") {
        if (op.save == "-") {
            *what = "";
            return true;
        }
        *what = "restored " + op.path;
        if (!RestoreSaved(dir, op)) {
            return false;
        }
        // The image is as it was before the run: a redo log a stop left
        // beside it holds the run's sectors and must not be replayed over it.
        const std::string log = op.path + ".redo";
        return record.images.count(op.path) == 0 || unlink(log.c_str()) == 0 || errno == ENOENT;
    }
    if (op.kind == "rename") {
        *what = "renamed " + op.path2 + " back to " + op.path;
        if (Exists(op.path2) && !Exists(op.path)) {
            return rename(op.path2.c_str(), op.path.c_str()) == 0;
        }
        // Neither there: the moved file was deleted later, by a change the
        // ops after it cover; only both there is a conflict.
        return !Exists(op.path2) || !Exists(op.path);
    }
    if (op.kind == "mkdir") {
        *what = "removed directory " + op.path;
        return !Exists(op.path) || rmdir(op.path.c_str()) == 0;
    }
    if (op.kind == "rmdir") {
        mode_t mode = 0;
        long long mtime = -1;
        ParseMode(op.mode, &mode, &mtime);
        *what = "made directory " + op.path + " again";
        return IsDirectory(op.path) || mkdir(op.path.c_str(), mode) == 0;
    }
    *what = "";
    return true;
}

void RemoveDirectoryTree(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (d != nullptr) {
        while (struct dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                (void)unlink((dir + "/" + name).c_str());  // only plain files live here
            }
        }
        closedir(d);
    }
    (void)rmdir(dir.c_str());  // what cannot go stays for the user to see
}

machine::RollbackReport Undo(const std::string& dir, const Record& record) {
    machine::RollbackReport report;
    std::set<std::string> checked;
    std::set<std::string> foreign;
    // A path is ours when it holds what the run last left there; the check
    // is made where the walk back first meets the path, before any undo.
    auto ours = [&](const std::string& path) {
        if (path.empty()) {
            return true;
        }
        if (checked.insert(path).second) {
            auto left = record.left.find(path);
            if (left != record.left.end() && left->second != "dir" &&
                (left->second.rfind("image ", 0) == 0 ? ImageStateOf(path) : StateOf(path)) !=
                    left->second) {
                foreign.insert(path);
                report.leftAlone.push_back(path);
            }
        }
        return foreign.count(path) == 0;
    };
    for (auto it = record.ops.rbegin(); it != record.ops.rend(); ++it) {
        bool first = ours(it->path);
        bool second = ours(it->path2);
        if (!first || !second) {
            // A rename not undone leaves the other side where the run put
            // it (the old bytes of a file, say): named, never removed.
            const std::string& other = first ? it->path : it->path2;
            if (it->kind == "rename" && Exists(other) &&
                std::find(report.leftAlone.begin(), report.leftAlone.end(), other) ==
                    report.leftAlone.end()) {
                report.leftAlone.push_back(other);
            }
            continue;
        }
        std::string what;
        if (!UndoOp(dir, record, *it, &what)) {
            report.failures.push_back(what.empty() ? it->kind + " " + it->path : what);
        } else if (!what.empty()) {
            report.undone.push_back(what);
        }
    }
    return report;
}

bool Within(const std::string& outer, const std::string& inner) {
    return inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            (outer.back() == '/' || inner[outer.size()] == '/'));
}

std::string Real(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string out = real;
    std::free(real);
    return out;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty() || IsDirectory(path)) {
        return true;
    }
    if (!MakeDirectories(ParentOf(path))) {
        return false;
    }
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Counts a change made; kills the process at the nth when a test asks.
void Counted() {
    ++state.changes;
    if (state.stopAfter > 0 && state.changes == state.stopAfter) {
        raise(SIGKILL);
    }
}

}  // namespace

namespace machine {

std::string DefaultRollbackBase() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    if (stateHome != nullptr && stateHome[0] == '/') {
        return std::string(stateHome) + "/cvsetup/rollback";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/cvsetup/rollback";
    }
    return "";
}

bool RollbackBegin(const std::string& base, const std::vector<std::string>& roots,
                   std::string* error) {
    if (state.active) {
        *error = "a rollback is already being recorded";
        return false;
    }
    if (base.empty()) {
        *error = "no directory for the rollback (set --rollback-dir, XDG_STATE_HOME or HOME)";
        return false;
    }
    if (!MakeDirectories(base)) {
        *error = "cannot make " + base + ": " + std::strerror(errno);
        return false;
    }
    std::string realBase = Real(base);
    for (const std::string& root : roots) {
        std::string realRoot = Real(root);
        if (Within(realRoot, realBase) || Within(realBase, realRoot)) {
            *error =
                "the rollback directory " + base + " must lie outside every drive (" + root + ")";
            return false;
        }
    }
    char name[64];
    std::snprintf(name, sizeof name, "/run-%ld-%lld", static_cast<long>(getpid()),
                  static_cast<long long>(std::time(nullptr)));
    std::string dir = realBase + name;
    if (mkdir(dir.c_str(), 0700) != 0) {
        *error = "cannot make " + dir + ": " + std::strerror(errno);
        return false;
    }
    int fd = open((dir + "/" + kRecordName).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot write the rollback record in " + dir + ": " + std::strerror(errno);
        (void)rmdir(dir.c_str());  // empty: nothing was recorded
        return false;
    }
    // The run holds its record locked until its undo is over; the kernel
    // lets go of the lock when the process dies, so a directory whose record
    // is locked belongs to a run still going, which no recovery may undo.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = "cannot lock the rollback record in " + dir + ": " + std::strerror(errno);
        (void)close(fd);  // nothing recorded yet
        RemoveDirectoryTree(dir);
        return false;
    }
    ResetState();
    state.dir = dir;
    state.recordFd = fd;
    bool ok = AppendRecord({kRecordHeader});
    for (const std::string& root : roots) {
        ok = ok && AppendRecord({"root", Real(root)});
    }
    if (!ok || !SyncDirectory(realBase)) {
        *error = "cannot write the rollback record in " + dir;
        (void)close(fd);  // the record goes with its directory
        RemoveDirectoryTree(dir);
        state = RollbackState{};
        return false;
    }
    state.active = true;
    return true;
}

bool RollbackActive() {
    return state.active;
}

std::string RollbackDirectory() {
    return state.dir;
}

RollbackReport RollbackFinish(bool undo) {
    RollbackReport report;
    if (!state.active) {
        return report;
    }
    state.active = false;
    // The record stays open (and locked) until the undo is over.
    if (undo) {
        Record record;
        if (ReadRecord(state.dir, &record)) {
            report = Undo(state.dir, record);
        } else {
            report.failures.push_back("the rollback record in " + state.dir + " cannot be read");
        }
    }
    if (report.failures.empty()) {
        RemoveDirectoryTree(state.dir);
    }
    (void)close(state.recordFd);  // every line that counts was flushed when written
    state.recordFd = -1;
    ResetState();
    return report;
}

bool RollbackRecover(const std::string& dir, RollbackReport* report, std::string* error) {
    // Locked for the whole undo: not while its run still goes, nor by two
    // recoveries at once.
    int lock = open((dir + "/" + kRecordName).c_str(), O_RDONLY | O_CLOEXEC);
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0) {
        (void)close(lock);  // opened for the lock alone
        *error = dir +
                 " belongs to a run still in progress (it undoes its own changes when it "
                 "ends)";
        return false;
    }
    Record record;
    if (lock < 0 || !ReadRecord(dir, &record)) {
        if (lock >= 0) {
            (void)close(lock);  // opened for the lock alone
        }
        *error = dir + " holds no rollback record";
        return false;
    }
    *report = Undo(dir, record);
    if (report->failures.empty()) {
        RemoveDirectoryTree(dir);
    }
    (void)close(lock);  // opened for the lock alone
    return true;
}

bool RollbackInProgress(const std::string& dir) {
    int fd = open((dir + "/" + kRecordName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    (void)close(fd);  // only read
    return locked;
}

std::vector<std::string> UnfinishedRollbacks(const std::string& base,
                                             const std::vector<std::string>& roots) {
    std::vector<std::string> found;
    if (base.empty()) {
        return found;
    }
    DIR* d = opendir(base.c_str());
    if (d == nullptr) {
        return found;
    }
    // By the real path, as the run's own directory is named.
    const std::string realBase = Real(base);
    std::vector<std::string> dirs;
    while (struct dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name.rfind("run-", 0) == 0) {
            dirs.push_back(realBase + "/" + name);
        }
    }
    closedir(d);
    std::vector<std::string> realRoots;
    for (const std::string& root : roots) {
        realRoots.push_back(Real(root));
    }
    for (const std::string& dir : dirs) {
        if (dir == state.dir) {
            continue;
        }
        Record record;
        if (!ReadRecord(dir, &record)) {
            continue;
        }
        bool overlaps = false;
        for (const std::string& named : record.roots) {
            for (const std::string& root : realRoots) {
                overlaps = overlaps || Within(named, root) || Within(root, named);
            }
        }
        if (overlaps) {
            found.push_back(dir);
        }
    }
    return found;
}

void SetStopAfterChange(long n) {
    state.stopAfter = n;
    state.changes = 0;
}

}  // namespace machine

namespace machine::internal {

int RollbackBeforeCreate(const std::string& hostPath, bool existed) {
    EndRunIfStopRequested();  // a stopped run makes no more changes
    if (!state.active) {
        return 0;
    }
    // An entry DOS does not see as a file (a link to a missing file) is
    // there all the same: it is saved, so that the undo puts it back
    // whether or not the create goes through.
    if (existed || Exists(hostPath)) {
        return RollbackBeforeModify(hostPath);
    }
    if (!AppendRecord({"op", "create", hostPath, "-", "-"})) {
        return Refused();
    }
    state.covered.insert(hostPath);
    state.pending.insert(hostPath);
    return 0;
}

int RollbackBeforeModify(const std::string& hostPath) {
    EndRunIfStopRequested();  // a stopped run makes no more changes
    if (!state.active) {
        return 0;
    }
    if (state.covered.count(hostPath) != 0) {
        // No copy is needed, but what the run left there last is no longer
        // what it will leave.
        if (state.pending.count(hostPath) == 0) {
            if (!AppendRecord({"left", hostPath, "pending"})) {
                return Refused();
            }
            state.pending.insert(hostPath);
        }
        return 0;
    }
    std::string save;
    std::string mode;
    if (!SaveEntry(hostPath, &save, &mode) ||
        !AppendRecord({"op", "modify", hostPath, save, mode})) {
        return Refused();
    }
    state.covered.insert(hostPath);
    state.pending.insert(hostPath);
    return 0;
}

int RollbackBeforeDelete(const std::string& entryPath) {
    EndRunIfStopRequested();  // a stopped run makes no more changes
    if (!state.active) {
        return 0;
    }
    if (state.covered.erase(entryPath) != 0) {
        return 0;  // the earlier op that covered it puts it back
    }
    std::string save;
    std::string mode;
    if (!SaveEntry(entryPath, &save, &mode) ||
        !AppendRecord({"op", "delete", entryPath, save, mode})) {
        return Refused();
    }
    return 0;
}

int RollbackBeforeRename(const std::string& fromPath, const std::string& toPath) {
    EndRunIfStopRequested();  // a stopped run makes no more changes
    if (!state.active) {
        return 0;
    }
    if (!AppendRecord({"op", "rename", fromPath, toPath, "-", "-"})) {
        return Refused();
    }
    bool fromCovered = state.covered.count(fromPath) != 0;
    MoveCovered(fromPath, toPath);
    if (!fromCovered) {
        state.covered.erase(toPath);  // still the old bytes: a change saves them
    }
    return 0;
}

int RollbackBeforeMakeDir(const std::string& hostPath) {
    EndRunIfStopRequested();  // a stopped run makes no more changes
    if (!state.active) {
        return 0;
    }
    if (Exists(hostPath)) {
        // Making a directory never replaces an entry (a link to a missing
        // directory, say): nothing will be made that the undo could remove.
        return 0;
    }
    if (!AppendRecord({"op", "mkdir", hostPath, "-", "-"})) {
        return Refused();
    }
    state.covered.insert(hostPath);
    return 0;
}

int RollbackBeforeRemoveDir(const std::string& hostPath) {
    EndRunIfStopRequested();  // a stopped run makes no more changes
    if (!state.active) {
        return 0;
    }
    if (state.covered.erase(hostPath) != 0) {
        return 0;
    }
    std::string save;
    std::string mode;
    if (!SaveEntry(hostPath, &save, &mode) || !AppendRecord({"op", "rmdir", hostPath, "-", mode})) {
        return Refused();
    }
    return 0;
}

void RollbackRecordLeft(const std::string& hostPath) {
    if (state.active) {
        state.pending.erase(hostPath);
        // Without this line the path counts as the run's at the undo, as a
        // file a stopped run was writing does: nothing more to do on failure.
        (void)AppendRecord({"left", hostPath, StateOf(hostPath)});
    }
}

void RollbackImageCommitting(const std::string& imagePath) {
    if (!state.active || state.covered.count(imagePath) == 0) {
        return;  // not changed by the run yet: its first change saves it
    }
    if (state.images.insert(imagePath).second) {
        // Flushed before the commit that could leave a redo log.
        (void)AppendRecord({"image", imagePath});  // without it a stop's log stays
    }
    if (state.pending.insert(imagePath).second) {
        // Without this line the image counts as the run's at the undo.
        (void)AppendRecord({"left", imagePath, "pending"});
    }
}

void RollbackImageCommitted(const std::string& imagePath) {
    if (state.active && state.pending.erase(imagePath) != 0) {
        // Without this line the image counts as the run's at the undo.
        (void)AppendRecord({"left", imagePath, ImageStateOf(imagePath)});
    }
}

void RollbackAfterChange(const std::string& hostPath) {
    RollbackRecordLeft(hostPath);
    Counted();
}

void RollbackCountChange() {
    Counted();
}

}  // namespace machine::internal
