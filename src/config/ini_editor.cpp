// The INI line editor and its one callback. The target stays untouched
// until the finished copy has been written, flushed and closed; after the
// target is deleted, the copy is never deleted, so no way out of an edit
// leaves the directory without the file.
#include "config/ini_editor.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "copy/copy_error.h"
#include "copy/path_utils.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"

const IniKeyPair IniKeyPairs[2] = {{"LOAD=", "LOAD=\n"}, {"RUN=", "RUN=\n"}};

namespace {

IniEditState edit = kIniEditInitial;

constexpr int16_t kNonVitalFlag = 8;

enum CopyOutcome { kCopied, kCopyAgain, kCopyGivenUp };

void CloseFiles() {
    if (edit.target != nullptr)
        dos::FileClose(edit.target);
    if (edit.temp != nullptr)
        dos::FileClose(edit.temp);
    edit.target = nullptr;
    edit.temp = nullptr;
}

void RestoreVariables() {
    RestoreVariable("DPATH", edit.savedDpath);
    RestoreVariable("SPATH", edit.savedSpath);
}

// Every way out but success: the files closed, the copy put in the place of
// a target already deleted (or left where it is when that fails too),
// otherwise deleted.
int Abandon() {
    CloseFiles();
    bool inPlace = true;
    if (edit.targetGone) {
        inPlace = dos::DosRename(edit.tempPath, edit.targetPath) == 0;
    } else {
        dos::DosDelete(edit.tempPath);
    }
    // A read-only attribute that the edit cleared is set again on the file
    // in the target's place, whichever it is.
    unsigned attribute = 0;
    if (edit.clearedReadOnly && inPlace && dos::DosGetAttributes(edit.targetPath, &attribute) == 0)
        dos::DosSetAttributes(edit.targetPath, attribute | dos::kAttrReadOnly);
    RestoreVariables();
    edit = kIniEditInitial;
    return -1;
}

// Opens the target for reading. A missing target is created empty first,
// with a create that never replaces an existing file: a drive that did not
// answer the existence test cannot cost the file its contents.
bool OpenTarget(bool nonVital) {
    while (true) {
        if (dos::DosAccess(edit.targetPath, dos::kAccessExists) != 0) {
            int handle = dos::DosCreateNew(edit.targetPath, 0);
            if (handle >= 0)
                dos::DosClose(handle);
        }
        edit.target = dos::FileOpen(edit.targetPath, "r");
        if (edit.target != nullptr)
            return true;
        if (CopyError(kCopyErrorRead, nonVital) != kCopyErrorRetry)
            return false;
    }
}

bool OpenTemp(bool nonVital) {
    while (true) {
        edit.temp = dos::FileOpen(edit.tempPath, "w+");
        if (edit.temp != nullptr)
            return true;
        if (CopyError(kCopyErrorCreate, nonVital) != kCopyErrorRetry)
            return false;
    }
}

// A failure while copying: the dialog of kind; a retry copies the whole
// file again, since a failed write of the buffered file loses what the
// buffer held.
CopyOutcome CopyFailed(int16_t kind, bool nonVital) {
    CloseFiles();
    return CopyError(kind, nonVital) == kCopyErrorRetry ? kCopyAgain : kCopyGivenUp;
}

// Copies the target into the temporary file through the callback, and
// closes both; the copy counts only when it was flushed and closed whole.
CopyOutcome CopyThrough(LineEditCallback callback, const void* context, bool nonVital) {
    char line[kIniLineSize];
    int done = 0;
    int atEnd = 0;
    bool lineOpen = false;  // the last chunk written did not end a line
    while (true) {
        if (dos::FileGets(line, kIniLineSize, edit.target) == nullptr) {
            if (dos::FileError(edit.target))
                return CopyFailed(kCopyErrorRead, nonVital);
            break;
        }
        callback(line, context, &done, &atEnd);
        if (atEnd != 0)
            break;
        if (line[0] != '\0') {
            if (dos::FilePuts(line, edit.temp) != 0)
                return CopyFailed(kCopyErrorWrite, nonVital);
            lineOpen = line[std::strlen(line) - 1] != '\n';
        }
    }
    if (done == 0) {
        // The end call starts from an empty line, so that a callback that
        // writes nothing there does not repeat the last line.
        line[0] = '\0';
        atEnd = 1;
        callback(line, context, &done, &atEnd);
        // A last line without its line end keeps its value: the appended
        // line goes on a line of its own.
        if (line[0] != '\0' && ((lineOpen && dos::FilePuts("\n", edit.temp) != 0) ||
                                dos::FilePuts(line, edit.temp) != 0))
            return CopyFailed(kCopyErrorWrite, nonVital);
    }
    dos::FileClose(edit.target);
    edit.target = nullptr;
    const int flushed = dos::FileFlush(edit.temp);
    const int closed = dos::FileClose(edit.temp);
    edit.temp = nullptr;
    if (flushed != 0 || closed != 0)
        return CopyFailed(kCopyErrorWrite, nonVital);
    return kCopied;
}

// Deletes the target; the first failure may be a read-only attribute, which
// the edit clears (and remembers, to set it again on the new file).
bool DeleteTarget(bool nonVital) {
    bool failedBefore = false;
    while (dos::DosDelete(edit.targetPath) != 0) {
        if (!failedBefore) {
            failedBefore = true;
            int error = dos::DosLastError();
            if (dos::DosAccess(edit.targetPath, dos::kAccessWrite) != 0)
                error = dos::DosLastError();
            unsigned attribute = 0;
            if (error == dos::kErrAccessDenied &&
                dos::DosGetAttributes(edit.targetPath, &attribute) == 0 &&
                (attribute & dos::kAttrReadOnly) != 0 &&
                dos::DosSetAttributes(edit.targetPath, attribute & ~dos::kAttrReadOnly) == 0) {
                edit.clearedReadOnly = true;
            }
            continue;
        }
        if (CopyError(kCopyErrorWrite, nonVital) != kCopyErrorRetry)
            return false;
    }
    return true;
}

}  // namespace

int EditIniFile(const char* directory, const char* name, LineEditCallback callback,
                const void* context, int16_t flags) {
    AbandonIniEdit();
    const bool nonVital = (flags & kNonVitalFlag) != 0;
    edit = kIniEditInitial;
    // JoinPath's result always fits; a path it refused is empty, and an
    // empty path fails every open.
    (void)BoundedStrCopy(edit.targetPath, JoinPath(directory, name), kPathBufferSize);
    (void)BoundedStrCopy(edit.tempPath, JoinPath(directory, kIniTempName), kPathBufferSize);
    edit.savedDpath = SaveVariable("DPATH");
    edit.savedSpath = SaveVariable("SPATH");
    SetVariable("SPATH", directory);
    SetVariable("DPATH", directory);
    SetVariable("SFILE", name);
    SetVariable("DFILE", kIniTempName);
    edit.active = true;

    CopyOutcome outcome = kCopyAgain;
    while (outcome == kCopyAgain) {
        if (!OpenTarget(nonVital) || !OpenTemp(nonVital))
            return Abandon();
        outcome = CopyThrough(callback, context, nonVital);
    }
    if (outcome == kCopyGivenUp || !DeleteTarget(nonVital))
        return Abandon();
    edit.targetGone = true;
    while (dos::DosRename(edit.tempPath, edit.targetPath) != 0) {
        if (CopyError(kCopyErrorRename, nonVital) != kCopyErrorRetry)
            return Abandon();
    }
    if (edit.clearedReadOnly) {
        unsigned attribute = 0;
        if (dos::DosGetAttributes(edit.targetPath, &attribute) == 0)
            dos::DosSetAttributes(edit.targetPath, attribute | dos::kAttrReadOnly);
    }
    RestoreVariables();
    edit = kIniEditInitial;
    return 0;
}

void BlankKeyLine(char* line, const void* context, int* done, int* atEnd) {
    const IniKeyPair* pair = static_cast<const IniKeyPair*>(context);
    if (*atEnd != 0) {
        (void)BoundedStrCopy(line, pair->replacement, kIniLineSize);  // a short constant
        *atEnd = 0;
        *done = 1;
        return;
    }
    char upper[kIniKeyLineCopySize];
    (void)BoundedStrCopy(upper, line, kIniKeyLineCopySize);  // a line of kIniLineSize always fits
    for (char* p = upper; *p != '\0'; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    }
    if (std::strstr(upper, pair->key) == nullptr)
        return;
    const char* first = line;
    while (*first == ' ' || *first == '\t') first++;
    if (*first == ';')
        return;
    (void)BoundedStrCopy(line, pair->replacement, kIniLineSize);
    *done = 1;
}

int AbandonIniEdit() {
    if (!edit.active)
        return 0;
    Abandon();
    return 1;
}

void ResetIniEditor() {
    edit = kIniEditInitial;
}
