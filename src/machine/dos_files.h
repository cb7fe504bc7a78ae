// DOS file services: handles, attributes, dates, directories, drives and
// find first / find next, as INT 21h offers them to the program.
//
// Paths are DOS paths ("C:\LUMEN\LUM.INI", "SETUP.INF", "..\X"); they are
// resolved on the virtual drives, never on the host. Every call that fails
// returns -1 (or a null) and leaves the DOS error code in DosLastError().
//
// Names: '\' and '/' both separate, repeated separators count as one, and
// ".." at a root stays there. Each component must be an 8.3 name ("NAME."
// is NAME); a longer name, a forbidden character or a path longer than DOS
// takes (127 characters, 63 for the directory part) fails as not found, and
// a device name (CON, NUL, PRN, AUX, COM1-4, LPT1-3, CLOCK$) as access
// denied. Host entries are matched without regard to case; only valid 8.3
// host names are visible, and links that lead out of the drive are absent.
// New files and directories get upper-case host names. A trailing
// separator names a directory: "NAME.EXT\" of a file is a path not found.
// A path on a letter that is not mapped is a path not found too (3), as in
// DOS's error tables; kErrInvalidDrive (15) comes only from the calls that
// take a drive number (current directory, select, free space, IOCTL).
#pragma once

#include <cstdint>

namespace dos {

// DOS error codes (INT 21h extended error numbers) that the machine reports.
enum DosError : int {
    kErrNone = 0,
    kErrInvalidFunction = 1,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrTooManyOpenFiles = 4,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrNotEnoughMemory = 8,
    kErrInvalidAccess = 12,
    kErrInvalidData = 13,
    kErrInvalidDrive = 15,
    kErrCurrentDirectory = 16,  // removing the current directory
    kErrNotSameDevice = 17,
    kErrNoMoreFiles = 18,
    kErrWriteProtect = 19,
    kErrNotReady = 21,
    kErrWriteFault = 29,
    kErrReadFault = 30,
    kErrGeneralFailure = 31,
    kErrSharingViolation = 32,
    kErrDiskFull = 39,  // reported by the run time for a short write
    kErrFileExists = 80,
    kErrFailOnInt24 = 83,
};

// The DOS error code of the last failing call.
int DosLastError();

// ---- handles (INT 21h 3Ch-42h, 57h, 40h with CX=0 to change the size) ----

enum OpenAccess : int { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };

// Opens an existing file. Returns a handle (5 and up) or -1.
[[nodiscard]] int DosOpen(const char* path, int access);
// Creates a file (or truncates an existing one) for reading and writing,
// with the given attribute (0 normal, 1 read-only). Returns a handle or -1.
[[nodiscard]] int DosCreate(const char* path, unsigned attribute);
// Creates a file that must not exist yet (INT 21h 5Bh). Handle or -1.
[[nodiscard]] int DosCreateNew(const char* path, unsigned attribute);
// Reads up to count bytes. Returns the count read (0 at end of file) or -1.
[[nodiscard]] int DosRead(int handle, void* buffer, unsigned count);
// Writes count bytes. Returns the count written: less than count when the
// disk is full (a short write, as DOS reports it, DosLastError
// kErrDiskFull), or -1 on an error. A count of 0 writes nothing (use
// DosChangeSize to set a length).
[[nodiscard]] int DosWrite(int handle, const void* buffer, unsigned count);
enum SeekOrigin : int { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };
// Moves the file pointer. Returns the new position or -1.
[[nodiscard]] long DosSeek(int handle, long offset, int origin);
// The current position, or -1.
[[nodiscard]] long DosTell(int handle);
// The length of the file, or -1 (the position is kept).
[[nodiscard]] long DosFileLength(int handle);
// Sets the length of the file (cut or extend with zeros). 0 or -1.
[[nodiscard]] int DosChangeSize(int handle, long size);
// Closes the handle: 0, or -1 when a file written through it could not be
// closed (a write fault: the handle is released all the same, but the file
// may not hold what was written).
[[nodiscard]] int DosClose(int handle);
// File date and time in the packed DOS forms:
//   date = (year - 1980) << 9 | month << 5 | day
//   time = hour << 11 | minute << 5 | seconds / 2
[[nodiscard]] int DosGetFileTime(int handle, uint16_t* date, uint16_t* time);
// Refuses (-1, kErrInvalidData) a date or time that does not exist.
[[nodiscard]] int DosSetFileTime(int handle, uint16_t date, uint16_t time);

// ---- names ----

[[nodiscard]] int DosDelete(const char* path);
// Renames or moves a file within one drive.
[[nodiscard]] int DosRename(const char* oldPath, const char* newPath);

enum Attribute : unsigned {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};
// INT 21h 43h. Returns 0 and the attribute, or -1.
[[nodiscard]] int DosGetAttributes(const char* path, unsigned* attribute);
// Only the read-only bit has an effect on the host (its write bits).
[[nodiscard]] int DosSetAttributes(const char* path, unsigned attribute);

enum AccessTest : int { kAccessExists = 0, kAccessWrite = 2 };
// The run time's access(): 0 when the file exists (and, for kAccessWrite,
// may be written), else -1 with kErrFileNotFound or kErrAccessDenied.
[[nodiscard]] int DosAccess(const char* path, int mode);

// ---- directories and drives ----

[[nodiscard]] int DosMakeDir(const char* path);
[[nodiscard]] int DosRemoveDir(const char* path);
[[nodiscard]] int DosChangeDir(const char* path);
// Current directory of drive (0 = default, 1 = A), without drive letter and
// without leading backslash ("LUMEN\SYSTEM", "" for the root), into buffer
// of size bytes. 0 or -1 (also when it does not fit).
[[nodiscard]] int DosGetCurrentDir(int drive, char* buffer, unsigned size);
// Selects the default drive (0 = A). Returns the number of logical drives.
int DosSelectDrive(int drive);
// The default drive (0 = A).
int DosCurrentDrive();

// ---- find first / find next (INT 21h 4Eh, 4Fh) ----

// The transfer area of a search, laid out as DOS lays out its DTA.
struct FindData {
    uint8_t reserved[21];  // search state, owned by the machine
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];  // "NAME.EXT", zero-terminated
};

// The shared transfer area that DOS uses when the caller gives none.
FindData* DosSharedTransferArea();
// Finds the first entry matching pattern (wildcards in the last component;
// a final dot, as in "*.", asks for names without an extension) with the
// attribute mask (0 finds ordinary files, read-only and archive
// included; kAttrDirectory adds directories). area may be null for the
// shared area. Returns 0 or -1 (kErrNoMoreFiles, kErrPathNotFound ...).
[[nodiscard]] int DosFindFirst(const char* pattern, unsigned attributes, FindData* area);
// The next match of the search that area holds. 0 or -1.
[[nodiscard]] int DosFindNext(FindData* area);

}  // namespace dos
