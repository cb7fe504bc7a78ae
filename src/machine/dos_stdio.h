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

DosFile* FileOpen(const char* path, const char* mode);
// Flushes and closes. 0, or -1 when the flush failed (the file is closed).
int FileClose(DosFile* file);
// Like fread and fwrite: the number of whole items transferred.
unsigned FileRead(void* buffer, unsigned size, unsigned count, DosFile* file);
unsigned FileWrite(const void* buffer, unsigned size, unsigned count, DosFile* file);
// A byte 0 to 255, or -1 at end of file or on an error.
int FileGetc(DosFile* file);
// The character, or -1 on an error.
int FilePutc(int c, DosFile* file);
// Reads a line of at most size - 1 characters, the "\n" included when it
// fits; always zero-terminated. Null at end of file with nothing read.
char* FileGets(char* buffer, int size, DosFile* file);
// 0, or -1 on an error.
int FilePuts(const char* text, DosFile* file);
int FileSeek(DosFile* file, long offset, int origin);
long FileTell(DosFile* file);
int FileFlush(DosFile* file);
bool FileEof(DosFile* file);
bool FileError(DosFile* file);
// The DOS handle under the file (for DosGetFileTime and the like).
int FileHandle(DosFile* file);

}  // namespace dos
