// The single-file copy inside one directory and the backup copy built on
// it: a plain byte copy that keeps the file's date and time and puts
// failures to the user through the copy error dialog. Nothing is expanded
// and no disk is asked for.
#pragma once

#include <cstdint>

// Copies directory + source to directory + destination (created or cut to
// nothing), then gives it the source's date and time. 1 when copied; 0 when
// the source cannot be opened (no dialog) or the user gave the file up, in
// which case a destination this call made is deleted again. Only the
// NonVital bit of flags is read.
[[nodiscard]] int CopyFileInDir(const char* directory, const char* source, const char* destination,
                                int16_t flags);

// Copies directory + name to the same name with the extension ".BAK" (LUM.INI
// gives LUM.BAK; a name without a '.' gets ".BAK" appended). DPATH and SPATH
// are as before afterwards. 1 when the backup was written, 0 when the file
// is missing or the user gave up.
int BackupFile(const char* directory, const char* name, int16_t flags);
