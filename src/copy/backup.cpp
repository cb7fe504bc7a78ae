// The single-file copy and the backup copy (see backup.h).
#include "copy/backup.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "copy/chunk_write.h"
#include "copy/copy_buffer.h"
#include "copy/copy_error.h"
#include "copy/copy_flags.h"
#include "copy/path_utils.h"
#include "driver/setup_paths.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"

namespace {

constexpr char kBackupExtension[] = ".BAK";

bool Join(char* out, const char* directory, const char* name) {
    return BoundedStrCopy(out, JoinPath(directory, name), kPathBufferSize) && out[0] != '\0';
}

// Gives everything back; a destination made by this call goes again. The
// source was only read, the destination is given up: their closes lose
// nothing, and a delete that fails cannot be put to the user, who has just
// given the file up.
int GiveUp(int input, int output, const char* destination, CopyBuffer* buffer) {
    ReleaseCopyBuffer(buffer);
    (void)dos::DosClose(input);
    if (output != -1) {
        (void)dos::DosClose(output);
        (void)dos::DosDelete(destination);
    }
    return 0;
}

// The chunk writer's question; context: the file's vitality.
bool AskWriteAgain(void* context, int16_t kind) {
    return CopyError(kind, *static_cast<const bool*>(context)) == kCopyErrorRetry;
}

}  // namespace

int CopyFileInDir(const char* directory, const char* source, const char* destination,
                  int16_t flags) {
    const bool nonVital = (flags & kCopyNonVital) != 0;
    SetVariable("SPATH", directory);
    SetVariable("DPATH", directory);
    SetVariable("SFILE", source);
    SetVariable("DFILE", destination);

    char sourcePath[kPathBufferSize];
    char destinationPath[kPathBufferSize];
    if (!Join(sourcePath, directory, source) || !Join(destinationPath, directory, destination))
        return 0;
    int input = dos::DosOpen(sourcePath, dos::kOpenRead);
    if (input == -1)
        return 0;
    CopyBuffer buffer = kNoCopyBuffer;
    // The same name twice would cut the file it is to copy.
    if (CompareNames(sourcePath, destinationPath) == 0)
        return GiveUp(input, -1, destinationPath, &buffer);

    int output = -1;
    AllocateCopyBuffer(&buffer);
    // Once per try: a failed close of the written copy is a write error,
    // and retry makes the copy again from the start.
    for (;;) {
        while ((output = dos::DosCreate(destinationPath, 0)) == -1) {
            if (CopyError(kCopyErrorCreate, nonVital) != kCopyErrorRetry)
                return GiveUp(input, -1, destinationPath, &buffer);
        }
        long written = 0;
        while (!AtEndOfFile(input)) {
            int count = 0;
            while ((count = dos::DosRead(input, buffer.data, buffer.size)) <= 0) {
                if (CopyError(kCopyErrorRead, nonVital) != kCopyErrorRetry)
                    return GiveUp(input, output, destinationPath, &buffer);
            }
            bool nonVitalFile = nonVital;
            if (!WriteChunk(output, buffer.data, static_cast<unsigned>(count), written,
                            AskWriteAgain, &nonVitalFile)) {
                return GiveUp(input, output, destinationPath, &buffer);
            }
            written += count;
        }
        uint16_t date = 0;
        uint16_t time = 0;
        // A failed set-date is ignored: the copy is whole.
        if (dos::DosGetFileTime(input, &date, &time) == 0)
            (void)dos::DosSetFileTime(output, date, time);
        int closed = dos::DosClose(output);
        output = -1;
        if (closed == 0)
            break;
        if (CopyError(kCopyErrorWrite, nonVital) != kCopyErrorRetry) {
            (void)dos::DosDelete(destinationPath);  // given up, as GiveUp deletes it
            return GiveUp(input, -1, destinationPath, &buffer);
        }
        while (dos::DosSeek(input, 0, dos::kSeekSet) != 0) {
            if (CopyError(kCopyErrorRead, nonVital) != kCopyErrorRetry)
                return GiveUp(input, -1, destinationPath, &buffer);
        }
    }
    ReleaseCopyBuffer(&buffer);
    (void)dos::DosClose(input);  // read only: nothing to lose
    return 1;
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
