// cvpack expand: one file or a tree, through the installer's own code.
#include "expand.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>
#include <vector>

#include "expand/packed_header.h"
#include "host_io.h"
#include "machine/dos_files.h"
#include "names.h"
#include "report.h"
#include "scratch_machine.h"
#include "trees.h"

namespace fs = std::filesystem;

namespace cvpack {
namespace {

// Expands packed files by running the installer's expander inside a scratch machine and moving the
// result out to the host. ExpandFile and ExpandTree boot the scratch directory, then pass their
// inputs one at a time to ExpandOne, which reuses a single OUT.DAT there. ReportExpand turns each
// outcome into a message and an exit code. The tree command opens its inputs twice, first to
// settle the output names and then to expand, and it expands nothing if the first pass found a
// problem.
enum ExpandOutcome { kExpanded, kCopiedPlain, kBroken, kHostError };

// Expands (or copies, when IN carries no header) IN into OUT. On kBroken,
// *code holds the installer's result code; *sizes the bytes in and out.
ExpandOutcome ExpandOne(const std::string& in, const std::string& out, const ScratchDir& scratch,
                        int* code, size_t* inSize, size_t* outSize, std::string* error) {
    std::error_code ec;
    // A tree shares one scratch directory, so the previous file's OUT.DAT may still be here.
    // Passing ec keeps a missing file from being an error.
    fs::remove(scratch.dir / "OUT.DAT", ec);
    error->clear();
    InputFile file;
    int input = -1;
    std::string extension;
    int16_t opened = OpenInputPacked(in, &file, &input, &extension, error);
    // The read-failed code alone does not mean the host failed: there must also be no machine
    // handle and a message to show. Otherwise the code goes on to the tests below.
    if (opened == kPackedReadFailed && input < 0 && !error->empty()) {
        return kHostError;
    }
    *inSize = file.Size();
    if (opened == kPackedNotContainer) {
        if (!CopyToOutput(&file, out, error)) {
            return kHostError;
        }
        *outSize = *inSize;
        return kCopiedPlain;
    }
    if (opened < 0) {
        *code = opened;
        return kBroken;
    }
    // The installer's expander counts what it delivers in 32 signed bits: a
    // stated length past that fails its length check (-12) whatever the
    // stream holds, so it is not decoded.
    uint32_t stated = CurrentPackedHeader()->expandedLength;
    // The marker for "no length stated" is tested apart, so that it is not taken for a length. A
    // stated 0x7FFFFFFF equals the limit and is still decoded.
    if (stated != kPackedNoLength && stated > kLargestExpandable) {
        (void)dos::DosClose(input);  // read only: nothing to lose
        // CurrentPackedHeader takes no handle, so the open container is shared state. The exits
        // from here on release it as well as closing the handle, before a tree opens its next
        // file.
        ReleasePacked();
        *code = kPackedLengthMismatch;
        return kBroken;
    }
    int output = dos::DosCreate(kDosOutput, 0);
    if (output < 0) {
        (void)dos::DosClose(input);  // read only: nothing to lose
        ReleasePacked();
        *error = out + ": cannot create the output in the machine";
        return kHostError;
    }
    // The result has two meanings: zero or more is the count of bytes delivered, a negative value
    // is the installer's result code.
    int32_t result = ExpandToFile(input, output, kExpandNoLimit, 0, 1);
    (void)dos::DosClose(input);  // read only: nothing to lose
    // The close is checked because a good byte count does not prove that the output was finished.
    // Both handles are closed before the host file is moved.
    const bool closed = dos::DosClose(output) == 0;
    ReleasePacked();
    // A failed close is reported only when the expansion succeeded. After a negative result, the
    // result code is the better explanation and is returned below.
    if (result >= 0 && !closed) {
        fs::remove(scratch.dir / "OUT.DAT", ec);
        *error = out + ": cannot close the output in the machine";
        return kHostError;
    }
    if (result < 0) {
        fs::remove(scratch.dir / "OUT.DAT", ec);
        *code = result;
        return kBroken;
    }
    *outSize = static_cast<size_t>(result);
    // Only a fully expanded and closed OUT.DAT gets this far, so a broken container leaves an
    // existing OUT as it was.
    if (!MoveOutput(scratch.dir / "OUT.DAT", out, error)) {
        fs::remove(scratch.dir / "OUT.DAT", ec);
        return kHostError;
    }
    return kExpanded;
}

// A broken container is reported with the input's name and the result code. A host error is
// printed as it stands, because its text is expected to name the file itself.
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

}  // namespace

std::string ExpandedName(const std::string& name, const std::string& storedExtension) {
    if (name.empty() || name.back() != '$') {
        return name;
    }
    size_t dot = name.rfind('.');
    if (!storedExtension.empty()) {
        if (dot == std::string::npos) {
            return name;
        }
        // A leading space means that the original had no extension, so the dot goes too:
        // "README.$" becomes "README".
        if (storedExtension[0] == ' ') {
            return name.substr(0, dot);
        }
        // The dot is kept and the whole extension replaced: "LESSON1.DA$" with "DAT" stored
        // becomes "LESSON1.DAT".
        return name.substr(0, dot + 1) + storedExtension;
    }
    if (dot == std::string::npos) {
        return name;
    }
    // Without a stored extension only the length can guide: "README.$" gives 1 and becomes
    // "README", "MAIN.C$" gives 2 and becomes "MAIN.C". "LESSON1.DA$" gives 3 and is kept, since
    // the letter under the '$' cannot be known.
    size_t extLength = name.size() - dot - 1;  // the '$' included
    if (extLength == 1) {
        return name.substr(0, dot);
    }
    if (extLength == 2) {
        return name.substr(0, name.size() - 1);
    }
    return name;
}

int ExpandFile(const std::string& in, const std::string& out, bool verbose) {
    if (int refused = CheckSingleOperands(in, out)) {
        return refused;
    }
    ScratchDir scratch;
    std::string error;
    // The scratch directory is based beside OUT so that MoveOutput's rename can stay within one
    // file system. A bare file name has an empty parent, which stands for the current directory.
    fs::path outDir =
        fs::path(out).parent_path().empty() ? fs::path(".") : fs::path(out).parent_path();
    // Standard output and devices are written by copying, so nearness gains nothing, and a
    // directory such as /dev is no place for scratch files.
    if (KindOfOutput(out) != OutputKind::kFile) {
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
        // Both ends must be files: "-" has no date to take, and a device should not be given one.
        if (in != "-" && KindOfOutput(out) == OutputKind::kFile) {
            KeepTime(in, out);
        }
        if (verbose) {
            ReportSizes(in, inSize, out, outSize, outSize, inSize);
        }
    }
    return ReportExpand(in, outcome, code, error);
}

int ExpandTree(const fs::path& in, const fs::path& out, bool verbose) {
    cvpack::TreeListing listing;
    cvpack::WalkTree(in, &listing);
    std::vector<std::string> problems = listing.problems;
    ScratchDir scratch;
    std::string error;
    if (!BootScratch(fs::temp_directory_path(), &scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    // First every header, for the names: nothing is written before all the
    // names are known to be sound.
    std::vector<TreeTarget> targets;
    // Holds the keys of the output paths settled so far, against which restored names are tested.
    std::set<std::string> taken;
    for (const cvpack::TreeFile& file : listing.files) {
        TreeTarget target{&file, file.names, {}, false};
        int input = -1;
        InputFile host;
        error.clear();
        int16_t opened =
            OpenInputPacked(file.source.string(), &host, &input, &target.storedExtension, &error);
        // Only a host failure drops the file here. A broken container keeps its packed name and
        // goes on, so that the second pass reports its result code.
        if (input < 0 && !error.empty()) {
            problems.push_back(error);
            continue;
        }
        if (opened >= 0) {
            (void)dos::DosClose(input);  // read only: nothing to lose
            ReleasePacked();
            target.container = true;
        }
        std::string& name = target.names.back();
        if (target.container) {
            // An empty extension or a single space adds nothing to the name. Anything else comes
            // out of the container and would become part of a host file name, so it must be a
            // valid 8.3 extension.
            if (!target.storedExtension.empty() && target.storedExtension != " " &&
                !IsDosExtension(target.storedExtension)) {
                std::string shownExt;
                // The unsigned type matters: byte 0x80 shows as \x80, where a signed char would be
                // widened to a negative int and print more digits.
                for (unsigned char c : target.storedExtension) {
                    char hex[8];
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
                name = restored;
            }
        }
        // Files that kept their names are recorded too, so a container met later is not restored
        // onto one of them.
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
        // Starting from kHostError means that a failed MakeParents is reported with its own
        // message, without ExpandOne being called.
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
        // One failed file does not stop the rest; the highest exit code is kept for the end.
        status = std::max(status, ReportExpand(target.file->shown, outcome, code, error));
    }
    return status;
}

}  // namespace cvpack
