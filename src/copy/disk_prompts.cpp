// Disk names, relative source paths and the disk prompts (see
// disk_prompts.h).
#include "copy/disk_prompts.h"

#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "copy/dest_format.h"
#include "copy/drives.h"
#include "copy/path_utils.h"
#include "driver/finish_setup.h"
#include "driver/setup_paths.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_names.h"
#include "machine/dos_process.h"
#include "ui/entry_field.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"

namespace {

struct DiskPromptState {
    int16_t currentSourceDisk;
    // Wildcard names are looked for with a search of their own, so that the
    // shared search of the caller goes on undisturbed.
    dos::FindData findArea;
};

constexpr DiskPromptState kDiskPromptInitial{};
DiskPromptState diskPrompts = kDiskPromptInitial;

// The candidate source directory as the path prompts edit it: 144 characters
// may be typed (the path check refuses what would not fit SourcePath).
constexpr int kCandidateSize = kPathBufferSize + kFieldSpare;

// The fatal error ends the process; should it come back (a fatal error is
// already being reported), the process ends here all the same.
[[noreturn]] void Fatal(const char* message, int code) {
    FatalError(message, code);
    dos::DosExit(code);
}

Screen* ScreenNamed(const char* name) {
    return static_cast<Screen*>(RequireSymbol(name, kSymbolScreen));
}

void SetDrive(char letter) {
    const char drive[] = {letter, ':', '\0'};
    SetVariableAt(kVarDrive, drive);
}

const char* DiskName(const char* listName, int disk) {
    const InfList* list = static_cast<const InfList*>(RequireSymbol(listName, kSymbolList));
    if (list != nullptr) {
        // The closing row (next null) ends the chain; include rows carry
        // disk -1 and are not entered.
        for (const InfListRow* row = list->first; row != nullptr && row->next != nullptr;
             row = row->next) {
            if (row->include == nullptr && row->disk == disk)
                return row->text != nullptr ? row->text : "";
        }
    }
    char number[12];
    std::snprintf(number, sizeof number, "%d", disk);
    SetVariableAt(kVarNum, number);
    Fatal(kMsgDiskNameMissing, kExitDiskNameMissing);
}

// name in directory: a pattern through a search of ordinary files (an
// existence test never matches one), a plain name through the existence
// test. A path too long for the join is not there.
bool ExistsIn(const char* directory, const char* name) {
    const char* path = JoinPath(directory, name);
    if (path[0] == '\0')
        return false;
    if (dos::HasWildcard(name))
        return dos::DosFindFirst(path, 0, &diskPrompts.findArea) == 0;
    return dos::DosAccess(path, dos::kAccessExists) == 0;
}

bool PackedExistsIn(const char* directory, const char* file) {
    char packed[kPathBufferSize];
    return PackedName(file, packed, sizeof packed) && ExistsIn(directory, packed);
}

bool FileExistsIn(const char* directory, const char* file) {
    return PackedExistsIn(directory, file) || ExistsIn(directory, file);
}

[[noreturn]] void BadRelativePath(const char* rel) {
    SetVariableAt(kVarSection, rel);
    Fatal(kMsgBadRelativePath, kExitBadRelativePath);
}

// Appends text to base (kPathBufferSize bytes) or ends with the relative
// path error for rel.
void AppendOrFail(char* base, const char* text, const char* rel) {
    size_t length = std::strlen(base);
    size_t more = std::strlen(text);
    if (length + more >= static_cast<size_t>(kPathBufferSize))
        BadRelativePath(rel);
    std::memcpy(base + length, text, more + 1);
}

// The netsetup entry for the current disk as a candidate directory: an
// absolute entry itself, with a trailing '\' unless it is a bare drive; a
// relative one applied to SourcePath. An absolute entry too long for the
// candidate is not tried.
void ApplyDiskPath(char* candidate, const char* entry) {
    if (entry[0] != '\0' && entry[1] == ':') {
        size_t length = std::strlen(entry);
        bool bare = length == 2;
        bool needsSeparator = !bare && entry[length - 1] != '\\';
        if (length + (needsSeparator ? 1 : 0) >= static_cast<size_t>(kPathBufferSize))
            return;
        std::memcpy(candidate, entry, length + 1);
        if (needsSeparator) {
            candidate[length] = '\\';
            candidate[length + 1] = '\0';
        }
        return;
    }
    ResolveRelativePath(candidate, entry);
}

// The path prompts' entry field on the shown screen; SourcePath and SPATH
// become what was typed.
void EditCandidate(Screen* screen, char* candidate) {
    EditPathField(candidate, candidate, kCandidateSize, kPathBufferSize, 0, screen->inputColumn,
                  screen->inputRow, screen->inputWidth);
    SetSourcePath(candidate);  // the path check keeps it within the buffer
    SetVariableAt(kVarSpath, SourcePath);
}

}  // namespace

int16_t CurrentSourceDisk() {
    return diskPrompts.currentSourceDisk;
}

void SetCurrentSourceDisk(int16_t disk) {
    diskPrompts.currentSourceDisk = disk;
}

void ResetDiskPrompts() {
    diskPrompts = kDiskPromptInitial;
}

const char* SourceDiskName(int disk) {
    return DiskName("SDISKS", disk);
}

const char* DestDiskName(int disk) {
    return DiskName("DDISKS", disk);
}

void ResolveRelativePath(char* base, const char* rel) {
    if (std::strlen(base) < 2 || base[1] != ':' || base[2] != '\\') {
        Fatal(kMsgNoDriveLetter, kExitBadRelativePath);
    }
    size_t baseLength = std::strlen(base);
    if (base[baseLength - 1] != '\\') {
        if (baseLength + 1 >= static_cast<size_t>(kPathBufferSize))
            BadRelativePath(rel);
        base[baseLength++] = '\\';
        base[baseLength] = '\0';
    }
    char work[kPathBufferSize];
    size_t relLength = std::strlen(rel);
    bool addSeparator = relLength == 0 || rel[relLength - 1] != '\\';
    if (relLength + (addSeparator ? 1 : 0) >= sizeof work)
        BadRelativePath(rel);
    std::memcpy(work, rel, relLength + 1);
    if (addSeparator) {
        work[relLength] = '\\';
        work[relLength + 1] = '\0';
    }

    if (work[0] == '\\') {
        base[2] = '\0';
        AppendOrFail(base, work, work);
    } else if (std::strcmp(work, "..\\") == 0) {
        base[3] = '\0';
    } else if (std::strncmp(work, "..\\", 3) == 0) {
        base[std::strlen(base) - 1] = '\0';
        char* previous = std::strrchr(base, '\\');
        if (previous == nullptr)
            BadRelativePath(work);
        previous[1] = '\0';
        const char* rest = work + 3;
        if (rest[0] == '.')
            ResolveRelativePath(base, rest);
        else
            AppendOrFail(base, rest, work);
    } else if (std::strcmp(work, ".\\") == 0) {
        // base unchanged
    } else if (std::strncmp(work, ".\\", 2) == 0) {
        AppendOrFail(base, work + 2, work);
    } else {
        BadRelativePath(work);
    }
}

int AskRetryOrIgnore(Screen* screen, bool nonVital) {
    ShowScreen(screen);
    int16_t result;
    if (nonVital) {
        const Menu* menu = static_cast<const Menu*>(RequireSymbol("RETRYORIGNORE", kSymbolMenu));
        int16_t first = 0;
        const char** texts = MenuItemTexts(menu, &first);
        result = RunChoiceList(texts, first, screen->inputColumn, screen->inputRow,
                               screen->inputWidth, screen->inputHeight);
        dos::NearFree(static_cast<void*>(texts));
    } else {
        result = RunScreenMenu(screen, -1);
    }
    if (result == 0)
        return 1;
    if (result == 1 && nonVital)
        return 0;
    FinishSetup();
}

int PromptSourceDisk(bool pathEntry, const char* file, bool nonVital) {
    return PromptSourceDiskWith(pathEntry, file, nonVital, kPromptAllSteps);
}

int PromptSourceDiskWith(bool pathEntry, const char* file, bool nonVital, int steps) {
    const bool quiet = (steps & kPromptQuietCheck) != 0;
    if (quiet && file != nullptr && PackedExistsIn(SourcePath, file))
        return 1;

    char candidate[kCandidateSize];
    std::memcpy(candidate, SourcePath, sizeof SourcePath);
    if ((steps & kPromptDiskPath) != 0 && !DriveIsRemovable(SourcePath[0])) {
        const char* entry = DiskPath(diskPrompts.currentSourceDisk);
        if (entry != nullptr)
            ApplyDiskPath(candidate, entry);
    }
    if (quiet && file != nullptr && FileExistsIn(candidate, file)) {
        SetSourcePath(candidate);
        return 1;
    }

    SetDrive(candidate[0]);
    SetVariableAt(kVarSpath, SourcePath);
    if (file != nullptr)
        SetVariableAt(kVarSfile, file);
    RejectKey();
    if (pathEntry) {
        Screen* screen = ScreenNamed("INSDISKPATH");
        ShowScreen(screen);
        EditCandidate(screen, candidate);
    } else {
        Screen* screen = ScreenNamed("INSDISKNOPATH");
        if (screen->menu == nullptr) {
            ShowScreen(screen);
            WaitForEnter();
        } else if (AskRetryOrIgnore(screen, nonVital) == 0) {
            return 0;
        }
        SetSourcePath(candidate);
    }

    for (;;) {
        if (!DiskReady(SourcePath[0])) {
            Screen* screen = ScreenNamed("BADSDISK");
            ShowScreen(screen);
            if (RunScreenMenu(screen, -1) == 1)
                FinishSetup();
            continue;
        }
        if (file == nullptr || FileExistsIn(SourcePath, file))
            return 1;
        if (pathEntry) {
            Screen* screen = ScreenNamed("INSDISKPATH2");
            ShowScreen(screen);
            EditCandidate(screen, candidate);
        } else if (AskRetryOrIgnore(ScreenNamed("WRONGDISK"), nonVital) == 0) {
            return 0;
        }
    }
}

void PromptDestDisk() {
    SetDrive(DestPath[0]);
    SetVariableAt(kVarDpath, DestPath);
    if (DriveIsRemovable(DestPath[0])) {
        RejectKey();
        ShowScreen(ScreenNamed("INSNEWDISK"));
        WaitForEnter();
    }
    while (!DiskReady(DestPath[0])) {
        Screen* screen = ScreenNamed("BADDDISK");
        ShowScreen(screen);
        if (RunScreenMenu(screen, -1) == 0)
            FormatDestDisk(DestPath[0]);
    }
}
