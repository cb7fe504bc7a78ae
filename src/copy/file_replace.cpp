// Replacing a user's file without losing it (see file_replace.h). The
// replacement in progress is one record; its phase says where the old file
// is, so that every way out, a dialog's Exit included, can put it back.
#include "copy/file_replace.h"

#include <cstring>

#include "copy/copy_error.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"

namespace {

enum ReplacePhase {
    kPhaseWriting,  // the old file untouched under its own name (or none)
    kPhaseHeld,     // the old file under its holding name, none under its own
    kPhasePlaced,   // the new file in place; a holding file may be left
};

struct ReplaceState {
    bool active;
    ReplacePhase phase;
    ReplacePaths paths;
};
constexpr ReplaceState kReplaceInitial{};
ReplaceState replace = kReplaceInitial;

// The rebuild copies through a small buffer of its own: it runs when
// something already failed, so it must not need the far heap.
constexpr unsigned kRebuildChunk = 512;

bool Exists(const char* path) {
    unsigned attribute = 0;
    return dos::DosGetAttributes(path, &attribute) == 0;
}

[[nodiscard]] bool Ask(ReplaceAsk ask, const void* context, int16_t kind) {
    return ask != nullptr && ask(kind, context);
}

// Makes the file again under its own name from the holding file, by create
// and write, then deletes the holding file. A rebuild that fails leaves no
// cut file under the file's name.
[[nodiscard]] bool RebuildFromHold() {
    const ReplacePaths& p = replace.paths;
    int input = dos::DosOpen(p.hold, dos::kOpenRead);
    if (input == -1)
        return false;
    int output = dos::DosCreate(p.target, 0);
    bool whole = output != -1;
    uint8_t chunk[kRebuildChunk];
    while (whole) {
        int count = dos::DosRead(input, chunk, kRebuildChunk);
        if (count <= 0) {
            whole = count == 0;
            break;
        }
        whole = dos::DosWrite(output, chunk, static_cast<unsigned>(count)) == count;
    }
    if (whole) {
        uint16_t date = 0;
        uint16_t time = 0;
        // A date that cannot be kept leaves the file whole all the same.
        if (dos::DosGetFileTime(input, &date, &time) == 0)
            (void)dos::DosSetFileTime(output, date, time);
    }
    if (output != -1 && dos::DosClose(output) != 0)
        whole = false;
    // Only read: closing it cannot lose anything.
    (void)dos::DosClose(input);
    if (!whole) {
        if (output != -1) {
            // A cut copy must not stand for the file; when it cannot be
            // deleted either, the holding file still holds the bytes.
            (void)dos::DosDelete(p.target);
        }
        return false;
    }
    // The file is whole again; a holding file that stays beside it is
    // deleted the next time the step runs.
    (void)dos::DosDelete(p.hold);
    return true;
}

// The old file back under its own name: renamed back, or rebuilt.
[[nodiscard]] bool PutHeldBack() {
    return dos::DosRename(replace.paths.hold, replace.paths.target) == 0 || RebuildFromHold();
}

// A holding file left by an interrupted run: put back when the file is
// missing, deleted when the file is there.
[[nodiscard]] bool UseLeftHoldingFile(ReplaceAsk ask, const void* context) {
    while (Exists(replace.paths.hold)) {
        if (Exists(replace.paths.target)) {
            if (dos::DosDelete(replace.paths.hold) == 0)
                return true;
            if (!Ask(ask, context, kCopyErrorWrite))
                return false;
        } else {
            if (PutHeldBack())
                return true;
            if (!Ask(ask, context, kCopyErrorRename))
                return false;
        }
    }
    return true;
}

// The last component of path: what follows its last '\' or ':'.
const char* LastComponent(const char* path) {
    const char* component = path;
    for (const char* c = path; *c != '\0'; c++) {
        if (*c == '\\' || *c == ':')
            component = c + 1;
    }
    return component;
}

[[nodiscard]] bool MakePaths(const char* target, ReplacePaths* paths) {
    if (!BoundedStrCopy(paths->target, target, kPathBufferSize))
        return false;
    const char* name = LastComponent(paths->target);
    const size_t directoryLength = static_cast<size_t>(name - paths->target);
    char holdName[kPathBufferSize];
    if (*name == '\0' || HoldingName(name, holdName, kPathBufferSize) == 0)
        return false;
    if (directoryLength + std::strlen(kReplaceTempName) >= kPathBufferSize ||
        directoryLength + std::strlen(holdName) >= kPathBufferSize)
        return false;
    std::memcpy(paths->temp, paths->target, directoryLength);
    std::strcpy(paths->temp + directoryLength, kReplaceTempName);
    std::memcpy(paths->hold, paths->target, directoryLength);
    std::strcpy(paths->hold + directoryLength, holdName);
    // The program's own temporary file is never the file replaced.
    return CompareNames(paths->target, paths->temp) != 0;
}

}  // namespace

int HoldingName(const char* name, char* out, int size) {
    if (size <= 0)
        return 0;
    out[0] = '\0';
    if (name == nullptr)
        return 0;
    const char* component = LastComponent(name);
    const char* dot = std::strrchr(component, '.');
    const size_t baseLength =
        dot != nullptr ? static_cast<size_t>(dot - component) : std::strlen(component);
    size_t extensionLength = dot != nullptr ? std::strlen(dot + 1) : 0;
    if (extensionLength > 2)
        extensionLength = 2;
    if (baseLength == 0 || baseLength + 2 + extensionLength >= static_cast<size_t>(size))
        return 0;
    std::memcpy(out, component, baseLength);
    out[baseLength] = '.';
    out[baseLength + 1] = kHoldingMark;
    if (extensionLength > 0)
        std::memcpy(out + baseLength + 2, dot + 1, extensionLength);
    out[baseLength + 2 + extensionLength] = '\0';
    return 1;
}

int BeginReplacement(const char* target, ReplaceAsk ask, const void* context) {
    // One replacement at a time; one still open was given up by its writer.
    (void)AbandonReplacement();
    if (!MakePaths(target, &replace.paths)) {
        replace = kReplaceInitial;
        return 0;
    }
    replace.active = true;
    replace.phase = kPhaseWriting;
    if (!UseLeftHoldingFile(ask, context)) {
        replace = kReplaceInitial;
        return 0;
    }
    return 1;
}

const ReplacePaths& ReplacementPaths() {
    return replace.paths;
}

int MayReplace(const char* target) {
    unsigned attribute = 0;
    if (dos::DosGetAttributes(target, &attribute) != 0) {
        const int error = dos::DosLastError();
        return error == dos::kErrFileNotFound || error == dos::kErrPathNotFound ? 1 : 0;
    }
    return (attribute & (dos::kAttrReadOnly | dos::kAttrDirectory | dos::kAttrVolume)) == 0 ? 1 : 0;
}

int FinishReplacement(ReplaceAsk ask, const void* context) {
    if (!replace.active)
        return 0;
    ReplacePaths& p = replace.paths;
    for (;;) {
        // A holding file from an earlier attempt already holds the old file
        // (the target is then missing): the new one goes in at once.
        if (replace.phase == kPhaseWriting && Exists(p.target)) {
            if (dos::DosRename(p.target, p.hold) != 0) {
                if (!Ask(ask, context, kCopyErrorRename)) {
                    (void)AbandonReplacement();
                    return 0;
                }
                continue;
            }
            replace.phase = kPhaseHeld;
        }
        const bool held = replace.phase == kPhaseHeld;
        if (dos::DosRename(p.temp, p.target) == 0) {
            replace.phase = kPhasePlaced;
            if (held) {
                while (dos::DosDelete(p.hold) != 0) {
                    if (!Ask(ask, context, kCopyErrorWrite))
                        break;  // left for the next run, which deletes it
                }
            }
            replace = kReplaceInitial;
            return 1;
        }
        // The old file goes back before anyone is asked, so that the
        // dialog stands over the directory as it was.
        if (held && PutHeldBack())
            replace.phase = kPhaseWriting;
        if (!Ask(ask, context, kCopyErrorRename)) {
            (void)AbandonReplacement();
            return 0;
        }
    }
}

int AbandonReplacement() {
    if (!replace.active)
        return 0;
    if (replace.phase == kPhaseHeld && !Exists(replace.paths.target)) {
        // When this fails too, the holding file keeps the old file for the
        // next run.
        (void)PutHeldBack();
    }
    if (replace.phase != kPhasePlaced) {
        // A temporary file that stays is written over by the next run.
        (void)dos::DosDelete(replace.paths.temp);
    }
    replace = kReplaceInitial;
    return 1;
}

int PutBackHeldFile(const char* target) {
    if (replace.active)
        return 0;
    ReplacePaths paths;
    unsigned attribute = 0;
    if (!MakePaths(target, &paths) || dos::DosGetAttributes(paths.target, &attribute) == 0 ||
        dos::DosLastError() != dos::kErrFileNotFound || !Exists(paths.hold))
        return 0;
    replace.paths = paths;
    const bool back = PutHeldBack();
    replace = kReplaceInitial;
    return back ? 1 : 0;
}

char DriveOfPath(const char* path) {
    if (path != nullptr && path[0] != '\0' && path[1] == ':') {
        const char letter = path[0];
        return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - ('a' - 'A')) : letter;
    }
    return static_cast<char>('A' + dos::DosCurrentDrive());
}

void ResetFileReplace() {
    replace = kReplaceInitial;
}
