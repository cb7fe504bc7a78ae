// The single-file copy and the backup copy (see backup.h).
#include "copy/backup.h"

#include <cstring>

#include "basics/bounded_text.h"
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

// Gives everything back; a destination made by this call goes again.
int GiveUp(int input, int output, const char* destination, CopyBuffer* buffer) {
    ReleaseCopyBuffer(buffer);
    dos::DosClose(input);
    if (output != -1) {
        dos::DosClose(output);
        dos::DosDelete(destination);
    }
    return 0;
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
    while ((output = dos::DosCreate(destinationPath, 0)) == -1) {
        if (CopyError(kCopyErrorCreate, nonVital) != kCopyErrorRetry)
            return GiveUp(input, -1, destinationPath, &buffer);
    }
    AllocateCopyBuffer(&buffer);
    if (buffer.data == nullptr)
        return GiveUp(input, output, destinationPath, &buffer);

    long written = 0;
    while (!AtEndOfFile(input)) {
        int count = 0;
        while ((count = dos::DosRead(input, buffer.data, buffer.size)) <= 0) {
            if (CopyError(kCopyErrorRead, nonVital) != kCopyErrorRetry)
                return GiveUp(input, output, destinationPath, &buffer);
        }
        while (dos::DosWrite(output, buffer.data, static_cast<unsigned>(count)) != count) {
            if (CopyError(kCopyErrorWrite, nonVital) != kCopyErrorRetry)
                return GiveUp(input, output, destinationPath, &buffer);
            // Whatever part of the chunk reached the disk is taken back, so
            // that the chunk is written once.
            dos::DosChangeSize(output, written);
            dos::DosSeek(output, written, dos::kSeekSet);
        }
        written += count;
    }
    uint16_t date = 0;
    uint16_t time = 0;
    if (dos::DosGetFileTime(input, &date, &time) == 0)
        dos::DosSetFileTime(output, date, time);
    ReleaseCopyBuffer(&buffer);
    dos::DosClose(input);
    dos::DosClose(output);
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
