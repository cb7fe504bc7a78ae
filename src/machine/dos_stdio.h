// The run time's buffered files (fopen and friends) over DOS handles, with
// DOS text mode: "\n" is written as CR LF, CR LF reads as "\n", and Ctrl+Z
// ends a text file on reading.
//
// Modes are the run time's: "r", "w", "a", "r+", "w+", "a+", each with an
// optional "t" (text, the default) or "b" (binary).
#pragma once

#include <cstdint>

namespace dos {

struct DosFile;  // owned by the machine

[[nodiscard]] DosFile* FileOpen(const char* path, const char* mode);
// Flushes and closes. 0, or -1 when the flush failed (the file is closed).
[[nodiscard]] int FileClose(DosFile* file);
// Like fread and fwrite: the number of whole items transferred.
[[nodiscard]] unsigned FileRead(void* buffer, unsigned size, unsigned count, DosFile* file);
[[nodiscard]] unsigned FileWrite(const void* buffer, unsigned size, unsigned count, DosFile* file);
// A byte 0 to 255, or -1 at end of file or on an error.
[[nodiscard]] int FileGetc(DosFile* file);
// The character, or -1 on an error.
[[nodiscard]] int FilePutc(int c, DosFile* file);
// Reads a line of at most size - 1 characters, the "\n" included when it
// fits; always zero-terminated. Null at end of file with nothing read.
[[nodiscard]] char* FileGets(char* buffer, int size, DosFile* file);
// 0, or -1 on an error.
[[nodiscard]] int FilePuts(const char* text, DosFile* file);
[[nodiscard]] int FileSeek(DosFile* file, long offset, int origin);
[[nodiscard]] long FileTell(DosFile* file);
[[nodiscard]] int FileFlush(DosFile* file);
bool FileEof(DosFile* file);
bool FileError(DosFile* file);
// The DOS handle under the file (for DosGetFileTime and the like).
int FileHandle(DosFile* file);

}  // namespace dos
