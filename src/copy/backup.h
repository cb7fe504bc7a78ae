// The single-file copy inside one directory and the backup copy built on
// it: a plain byte copy that keeps the file's date and time and puts
// failures to the user through the copy error dialog. Nothing is expanded
// and no disk is asked for.
#pragma once

#include <cstdint>

// Copies directory + source to directory + destination with the source's
// date and time: written whole under the temporary name "CVSETUP.TMP" and
// then put in the destination's place (see copy/file_replace.h). 1 when
// copied; 0 when the source does not exist (no dialog) or the user gave the
// file up, in which case the destination is as it was. A source that exists
// but cannot be read is the read error dialog; every dialog names the
// directory's drive. Only the NonVital bit of flags is read.
[[nodiscard]] int CopyFileInDir(const char* directory, const char* source, const char* destination,
                                int16_t flags);

// Copies directory + name to the same name with the extension ".BAK" (LUM.INI
// gives LUM.BAK; a name without a '.' gets ".BAK" appended). DPATH and SPATH
// are as before afterwards. 1 when the backup was written, 0 when the file
// is missing or the user gave up.
[[nodiscard]] int BackupFile(const char* directory, const char* name, int16_t flags);

// When a copy is in progress (setup is being left from one of its dialogs):
// closes its files, deletes its temporary file, leaves the destination as it
// was (or, once the copy is in place, as the copy), and returns 1.
// Otherwise returns 0.
int AbandonInDirCopy();
// Nothing in progress, as at program load.
void ResetBackup();
