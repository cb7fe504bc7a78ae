// The INI line editor and its one callback. The file stays untouched
// until the finished copy has been written, flushed and closed; then the
// copy is put in its place through the file replacement, which never leaves
// the directory without the file, whichever step fails and whatever the
// user chooses.
#include "config/ini_editor.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "copy/copy_error.h"
#include "copy/file_replace.h"
#include "copy/path_utils.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"

const IniKeyPair IniKeyPairs[2] = {{"LOAD=", "LOAD=\n"}, {"RUN=", "RUN=\n"}};

namespace {

IniEditState edit = kIniEditInitial;

constexpr int16_t kNonVitalFlag = 8;

enum CopyOutcome { kCopied, kCopyAgain, kCopyGivenUp };

// The dialog about a step of the edit names the drive of the edited file.
[[nodiscard]] bool Ask(int16_t kind) {
    return CopyErrorOnDrive(kind, edit.nonVital, edit.drive) == kCopyErrorRetry;
}

bool AskReplace(int16_t kind, const void*) {
    return Ask(kind);
}

void CloseFiles() {
    // Only read: closing it cannot lose anything.
    if (edit.target != nullptr)
        (void)dos::FileClose(edit.target);
    // Closed here only on the way out of an edit given up: the copy is
    // deleted, so a failed flush loses nothing.
    if (edit.temp != nullptr)
        (void)dos::FileClose(edit.temp);
    edit.target = nullptr;
    edit.temp = nullptr;
}

void RestoreVariables() {
    RestoreVariable("DPATH", edit.savedDpath);
    RestoreVariable("SPATH", edit.savedSpath);
}

// A read-only attribute that the edit cleared goes back on the file in the
// target's place, whichever it is. The file is whole either way; an
// attribute that cannot be set is not worth a dialog after it.
void SetReadOnlyAgain() {
    unsigned attribute = 0;
    if (edit.clearedReadOnly && dos::DosGetAttributes(edit.targetPath, &attribute) == 0)
        (void)dos::DosSetAttributes(edit.targetPath, attribute | dos::kAttrReadOnly);
}

// Every way out but success: the files closed, the copy deleted and the old
// file under its own name.
int Abandon() {
    CloseFiles();
    (void)AbandonReplacement();  // 0 when it had not begun or was over
    SetReadOnlyAgain();
    RestoreVariables();
    edit = kIniEditInitial;
    return -1;
}

// Opens the target for reading; a file that does not exist is read as an
// empty one. Only a file the drive says is not there counts as missing: a
// drive that does not answer cannot cost the file its contents.
[[nodiscard]] bool OpenTarget() {
    while (true) {
        unsigned attribute = 0;
        if (dos::DosGetAttributes(edit.targetPath, &attribute) != 0 &&
            dos::DosLastError() == dos::kErrFileNotFound) {
            edit.target = nullptr;
            return true;
        }
        edit.target = dos::FileOpen(edit.targetPath, "r");
        if (edit.target != nullptr)
            return true;
        if (!Ask(kCopyErrorRead))
            return false;
    }
}

[[nodiscard]] bool OpenTemp() {
    while (true) {
        edit.temp = dos::FileOpen(ReplacementPaths().temp, "w+");
        if (edit.temp != nullptr)
            return true;
        if (!Ask(kCopyErrorCreate))
            return false;
    }
}

// A failure while copying: the dialog of kind; a retry copies the whole
// file again, since a failed write of the buffered file loses what the
// buffer held.
[[nodiscard]] CopyOutcome CopyFailed(int16_t kind) {
    CloseFiles();
    return Ask(kind) ? kCopyAgain : kCopyGivenUp;
}

// Copies the target into the temporary file through the callback, and
// closes both; the copy counts only when it was flushed and closed whole.
[[nodiscard]] CopyOutcome CopyThrough(LineEditCallback callback, const void* context) {
    char line[kIniLineSize];
    int done = 0;
    int atEnd = 0;
    bool lineOpen = false;  // the last chunk written did not end a line
    while (edit.target != nullptr) {
        if (dos::FileGets(line, kIniLineSize, edit.target) == nullptr) {
            if (dos::FileError(edit.target))
                return CopyFailed(kCopyErrorRead);
            break;
        }
        callback(line, context, &done, &atEnd);
        if (atEnd != 0)
            break;
        if (line[0] != '\0') {
            if (dos::FilePuts(line, edit.temp) != 0)
                return CopyFailed(kCopyErrorWrite);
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
            return CopyFailed(kCopyErrorWrite);
    }
    if (edit.target != nullptr) {
        // Only read: closing it cannot lose anything.
        (void)dos::FileClose(edit.target);
        edit.target = nullptr;
    }
    const int flushed = dos::FileFlush(edit.temp);
    const int closed = dos::FileClose(edit.temp);
    edit.temp = nullptr;
    if (flushed != 0 || closed != 0)
        return CopyFailed(kCopyErrorWrite);
    return kCopied;
}

// A read-only file is replaced all the same: the edit clears the attribute
// (and remembers it, to set it on the new file). A clearing that fails is
// the write error.
[[nodiscard]] bool ClearReadOnly() {
    while (true) {
        unsigned attribute = 0;
        if (dos::DosGetAttributes(edit.targetPath, &attribute) != 0 ||
            (attribute & dos::kAttrReadOnly) == 0)
            return true;
        if (dos::DosSetAttributes(edit.targetPath, attribute & ~dos::kAttrReadOnly) == 0) {
            edit.clearedReadOnly = true;
            return true;
        }
        if (!Ask(kCopyErrorWrite))
            return false;
    }
}

}  // namespace

int EditIniFile(const char* directory, const char* name, LineEditCallback callback,
                const void* context, int16_t flags) {
    (void)AbandonIniEdit();  // an edit still open was given up by now
    edit = kIniEditInitial;
    edit.nonVital = (flags & kNonVitalFlag) != 0;
    edit.drive = DriveOfPath(directory);
    edit.savedDpath = SaveVariable("DPATH");
    edit.savedSpath = SaveVariable("SPATH");
    SetVariable("SPATH", directory);
    SetVariable("DPATH", directory);
    SetVariable("SFILE", name);
    SetVariable("DFILE", kReplaceTempName);
    edit.active = true;
    // A path that does not fit is refused: the edit is given up.
    if (!JoinPathInto(edit.targetPath, directory, name))
        return Abandon();
    // A holding file left by an interrupted run is the file itself when the
    // file is missing: it is put back before the file is read.
    if (BeginReplacement(edit.targetPath, AskReplace, nullptr) == 0)
        return Abandon();

    CopyOutcome outcome = kCopyAgain;
    while (outcome == kCopyAgain) {
        if (!OpenTarget() || !OpenTemp())
            return Abandon();
        outcome = CopyThrough(callback, context);
    }
    if (outcome == kCopyGivenUp || !ClearReadOnly())
        return Abandon();
    if (FinishReplacement(AskReplace, nullptr) == 0)
        return Abandon();
    SetReadOnlyAgain();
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
    (void)Abandon();  // always -1
    return 1;
}

void ResetIniEditor() {
    edit = kIniEditInitial;
}
