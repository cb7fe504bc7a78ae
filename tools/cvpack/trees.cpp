// cvpack's tree commands (-r): the checks of the plan and pack -r.
#include "trees.h"

#include <cstdio>
#include <map>

#include "names.h"
#include "report.h"

namespace fs = std::filesystem;

namespace cvpack {
namespace {

// The installer's script, which a distribution holds plain.
bool IsSetupScript(const std::string& upperName) {
    // The comparison is exact, so callers pass the name through Upper first.
    return upperName == "SETUP.INF";
}

}  // namespace

fs::path JoinBelow(const fs::path& root, const std::vector<std::string>& names) {
    fs::path out = root;
    for (const std::string& name : names) {
        out /= name;
    }
    return out;
}

// The slash after each name keeps the parts apart: "A", "BC" gives "A/BC/" while "AB", "C" gives
// "AB/C/". A count below the number of names gives the key of a directory above the file; it must
// not exceed that number.
std::string Key(const std::vector<std::string>& names, size_t count) {
    std::string key;
    for (size_t i = 0; i < count; ++i) {
        key += Upper(names[i]) + "/";
    }
    return key;
}

// Adds to problems without clearing it, so findings made earlier are kept. The directory in must
// exist, because canonical throws otherwise, while out may still be missing.
void CheckTargets(const fs::path& in, const fs::path& out, const std::vector<TreeTarget>& targets,
                  std::vector<std::string>* problems) {
    const fs::path inside = fs::canonical(in);
    const fs::path outResolved = cvpack::ResolvedPath(out);
    std::map<std::string, std::string> files;        // key -> source shown
    std::map<std::string, std::string> directories;  // key -> source shown
    for (const TreeTarget& target : targets) {
        const std::string& shown = target.file->shown;
        bool named = true;
        for (size_t i = 0; i < target.names.size(); ++i) {
            // The first bad name ends the check of this target, which then enters neither map, so
            // it causes no further messages about clashes.
            if (std::string problem = NameProblem(Upper(target.names[i])); !problem.empty()) {
                problems->push_back(shown + ": \"" + target.names[i] + "\" " + problem);
                named = false;
                break;
            }
        }
        if (!named) {
            continue;
        }
        // Records each directory above the file but not the file itself: SUB/DEEP/README.$ gives
        // "SUB/" and "SUB/DEEP/". The first source to need a directory is the one kept for
        // messages.
        for (size_t i = 1; i < target.names.size(); ++i) {
            directories.emplace(Key(target.names, i), shown);
        }
        std::string key = Key(target.names, target.names.size());
        // emplace leaves an existing entry alone, so on a clash the iterator still names the
        // earlier source. On a host that tells case apart, readme and README meet here under one
        // key.
        auto [at, fresh] = files.emplace(key, shown);
        if (!fresh) {
            problems->push_back(shown + " and " + at->second + " would both be written as " +
                                JoinBelow(out, target.names).string());
        }
        // Links already present below OUT are followed here. Both sides are resolved before
        // PathInside compares them, as it takes paths as they stand.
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
    // This waits until both maps are full, since the target that needs the directory may come
    // after the file. A file SUB is packed as SUB.$ and so clashes with a source directory named
    // SUB.$: both have the key "SUB.$/".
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
    fs::create_directories(target.parent_path(), ec);
    // The error code is tested and not the return value, which is also false when the directories
    // already exist.
    if (ec) {
        *error = target.parent_path().string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Works in two passes. The first plans every target and gathers all problems, and a single one
// stops the command before anything is written. In the second a failing file is reported and the
// rest are still packed, with kExitFailed as the result.
int PackTree(const fs::path& in, const fs::path& out, const PackOptions& options) {
    cvpack::TreeListing listing;
    // The result can be ignored because the listing carries the problems, which are reported
    // together with those found below.
    cvpack::WalkTree(in, &listing);
    std::vector<std::string> problems = listing.problems;
    std::vector<TreeTarget> targets;
    for (const cvpack::TreeFile& file : listing.files) {
        // The target points into listing.files, so the listing must stay unchanged until the last
        // file is written.
        TreeTarget target{&file, {}, {}, false};
        for (const std::string& name : file.names) {
            target.names.push_back(Upper(name));
        }
        if (IsSetupScript(target.names.back())) {
            // kept plain: the installer reads its script plain
        } else if (IsDosName(target.names.back())) {
            // Only the last name takes its packed form; directories are just put in upper case, so
            // sub/setup.exe becomes SUB/SETUP.EX$.
            target.names.back() = PackedNameOf(target.names.back());
        } else {
            target.names.back() = file.names.back();  // refused below, as listed
        }
        // A trial run whose fields are dropped, so that a bad stored name is found before writing
        // starts. A name that is not a DOS name is skipped, as CheckTargets reports it.
        if (options.kwaj && IsDosName(Upper(file.names.back()))) {
            cvpack::KwajOptions kwaj;
            std::string error;
            if (!KwajFieldsFor(Upper(file.names.back()), options, &kwaj, &error)) {
                problems.push_back(file.shown + ": " + error);
            }
        }
        targets.push_back(target);
    }
    for (const TreeTarget& target : targets) {
        std::error_code ec;
        uint64_t size = fs::file_size(target.file->source, ec);
        // A size that cannot be read is passed over here; PackStream opens the file and checks the
        // size itself.
        if (!ec && size > kLargestExpandable && !IsSetupScript(target.names.back())) {
            problems.push_back(TooLarge(target.file->shown, size));
        }
    }
    CheckTargets(in, out, targets, &problems);
    if (!problems.empty()) {
        return ReportProblems(problems);
    }
    int status = kExitOk;
    for (const TreeTarget& target : targets) {
        fs::path written = JoinBelow(out, target.names);
        std::string error;
        cvpack::KwajOptions kwaj;
        size_t inSize = 0;
        size_t outSize = 0;
        // The steps run in this order and the first failure skips the rest, leaving its message in
        // error. The fields come from the source's own name, because target.names already holds
        // the packed one and would give the extension EX$ instead of EXE.
        if (!MakeParents(written, &error) ||
            (options.kwaj &&
             !KwajFieldsFor(Upper(target.file->names.back()), options, &kwaj, &error)) ||
            !PackStream(target.file->source.string(), written.string(), options, kwaj,
                        IsSetupScript(target.names.back()), &inSize, &outSize, &error)) {
            std::fprintf(stderr, "cvpack: %s\n", error.c_str());
            status = kExitFailed;
            continue;
        }
        // For a link, source is the file it leads to, so the packed file gets the time of the data
        // that was read.
        KeepTime(target.file->source, written);
        if (options.verbose) {
            ReportSizes(target.file->shown, inSize, written.string(),
                        outSize, inSize,
                        outSize);
        }
    }
    return status;
}

}  // namespace cvpack
