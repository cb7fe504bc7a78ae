// The single-file copy and the backup copy (see backup.h). The copy is
// written whole under the program's temporary name and only then put in
// the destination's place, so an earlier backup is its old bytes or a
// whole new copy, whatever fails and whatever the user chooses.
#include "copy/backup.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "copy/chunk_write.h"
#include "copy/copy_buffer.h"
#include "copy/copy_error.h"
#include "copy/copy_flags.h"
#include "copy/file_replace.h"
#include "copy/path_utils.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"

namespace {

constexpr char kBackupExtension[] = ".BAK";

// The copy in progress, so that leaving setup from one of its dialogs
// closes its files and puts the destination in order.
struct InDirCopyState {
    bool active;
    bool nonVital;
    char drive;  // the directory's drive letter, for the dialogs
    int input;
    int output;
    CopyBuffer buffer;
};
constexpr InDirCopyState kInDirCopyInitial = {false, false, '\0', -1, -1, kNoCopyBuffer};
InDirCopyState copy = kInDirCopyInitial;

// The dialogs name the drive of the directory, where both files are.
[[nodiscard]] bool Ask(int16_t kind) {
    return CopyErrorOnDrive(kind, copy.nonVital, copy.drive) == kCopyErrorRetry;
}

bool AskReplace(int16_t kind, const void*) {
    return Ask(kind);
}

bool AskWriteAgain(void*, int16_t kind) {
    return Ask(kind);
}

void CloseOutput() {
    if (copy.output != -1) {
        // Only on the way to writing the copy again or giving it up: the
        // temporary file is written over or deleted.
        (void)dos::DosClose(copy.output);
        copy.output = -1;
    }
}

// Gives everything back: the temporary file deleted, the destination as it
// was.
int GiveUp() {
    CloseOutput();
    if (copy.input != -1) {
        // Only read: closing it cannot lose anything.
        (void)dos::DosClose(copy.input);
    }
    ReleaseCopyBuffer(&copy.buffer);
    (void)AbandonReplacement();  // 0 when it had not begun
    copy = kInDirCopyInitial;
    return 0;
}

// True when the file is not there at all (not a drive that does not
// answer, nor an open that failed on a file that is there).
bool Missing(const char* path) {
    unsigned attribute = 0;
    if (dos::DosGetAttributes(path, &attribute) == 0)
        return false;
    const int error = dos::DosLastError();
    return error == dos::kErrFileNotFound || error == dos::kErrPathNotFound;
}

enum WriteOutcome { kWritten, kWriteAgain, kWriteGivenUp };

// Writes the source whole into the temporary file, from its first byte
// (again: the source read once already), and closes it. A failed read is asked about and read
// again, a failed write through the shared chunk writer; a failed close is asked about and the
// whole copy written again.
[[nodiscard]] WriteOutcome WriteCopy(const char* tempPath, bool again) {
    while (!MayReplace(ReplacementPaths().target) ||
           (copy.output = dos::DosCreate(tempPath, 0)) == -1) {
        if (!Ask(kCopyErrorCreate))
            return kWriteGivenUp;
    }
    while (again && dos::DosSeek(copy.input, 0, dos::kSeekSet) != 0) {
        if (!Ask(kCopyErrorRead))
            return kWriteGivenUp;
    }
    long written = 0;
    for (;;) {
        int count = 0;
        while ((count = dos::DosRead(copy.input, copy.buffer.data, copy.buffer.size)) < 0) {
            if (!Ask(kCopyErrorRead))
                return kWriteGivenUp;
        }
        if (count == 0)
            break;
        if (!WriteChunk(copy.output, copy.buffer.data, static_cast<unsigned>(count), written,
                        AskWriteAgain, nullptr))
            return kWriteGivenUp;
        written += count;
    }
    uint16_t date = 0;
    uint16_t time = 0;
    // A date that cannot be kept leaves the copy whole all the same.
    if (dos::DosGetFileTime(copy.input, &date, &time) == 0)
        (void)dos::DosSetFileTime(copy.output, date, time);
    const int closed = dos::DosClose(copy.output);
    copy.output = -1;
    if (closed != 0)
        return Ask(kCopyErrorWrite) ? kWriteAgain : kWriteGivenUp;
    return kWritten;
}

}  // namespace

int CopyFileInDir(const char* directory, const char* source, const char* destination,
                  int16_t flags) {
    (void)AbandonInDirCopy();  // a copy still open was given up by now
    copy = kInDirCopyInitial;
    copy.nonVital = (flags & kCopyNonVital) != 0;
    copy.drive = DriveOfPath(directory);
    SetVariable("SPATH", directory);
    SetVariable("DPATH", directory);
    SetVariable("SFILE", source);
    SetVariable("DFILE", destination);

    char sourcePath[kPathBufferSize];
    char destinationPath[kPathBufferSize];
    if (!JoinPathInto(sourcePath, directory, source) ||
        !JoinPathInto(destinationPath, directory, destination))
        return 0;
    // The same name twice would replace the file it is to copy.
    if (CompareNames(sourcePath, destinationPath) == 0)
        return 0;
    copy.active = true;
    // Only a source that is not there is passed over without a dialog: a
    // backup is whole or the user was told.
    while ((copy.input = dos::DosOpen(sourcePath, dos::kOpenRead)) == -1) {
        if (Missing(sourcePath) || !Ask(kCopyErrorRead))
            return GiveUp();
    }
    if (BeginReplacement(destinationPath, AskReplace, nullptr) == 0)
        return GiveUp();
    AllocateCopyBuffer(&copy.buffer);
    if (copy.buffer.data == nullptr)
        return GiveUp();

    WriteOutcome outcome = WriteCopy(ReplacementPaths().temp, false);
    while (outcome == kWriteAgain) outcome = WriteCopy(ReplacementPaths().temp, true);
    if (outcome == kWriteGivenUp || FinishReplacement(AskReplace, nullptr) == 0)
        return GiveUp();
    ReleaseCopyBuffer(&copy.buffer);
    // Only read: closing it cannot lose anything.
    (void)dos::DosClose(copy.input);
    copy = kInDirCopyInitial;
    return 1;
}

int AbandonInDirCopy() {
    if (!copy.active)
        return 0;
    (void)GiveUp();  // always 0
    return 1;
}

void ResetBackup() {
    copy = kInDirCopyInitial;
}

int BackupFile(const char* directory, const char* name, int16_t flags) {
    char backupName[kPathBufferSize];
    if (!BoundedStrCopy(backupName, name, kPathBufferSize))
        return 0;
    // The extension is the part from the last '.' of the last component.
    char* component = backupName;
    for (char* p = backupName; *p != '\0'; p++) {
        if (*p == '\\' || *p == ':')
            component = p + 1;
    }
    char* dot = std::strrchr(component, '.');
    if (dot != nullptr)
        *dot = '\0';
    if (std::strlen(backupName) + sizeof kBackupExtension > sizeof backupName)
        return 0;
    std::strcat(backupName, kBackupExtension);

    SavedVariable dpath = SaveVariable("DPATH");
    SavedVariable spath = SaveVariable("SPATH");
    int result = CopyFileInDir(directory, name, backupName, flags);
    RestoreVariable("DPATH", dpath);
    RestoreVariable("SPATH", spath);
    return result;
}
