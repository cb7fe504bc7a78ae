// Process services: the environment, the program's own path, the command
// interpreter, the break signal, the critical-error vector and the end of
// the process.
#pragma once

#include <cstdint>

namespace dos {

// The value of an environment variable ("PATH", "COMSPEC"), or null.
const char* DosGetEnv(const char* name);

// The full path of the running program as DOS 3 and later give it after the
// environment ("A:\SETUP.EXE"), or null under a DOS that gives none.
const char* DosProgramPath();

// The program's own executable image, as a DOS program reads its .EXE
// through its own path: the image's length in bytes, or -1 when it cannot
// be read; and up to count bytes from offset into buffer, returning the
// count read (0 past the end) or -1.
[[nodiscard]] long DosProgramImageLength();
[[nodiscard]] int DosReadProgramImage(long offset, void* buffer, unsigned count);

// The run time's spawn of the command interpreter: runs
// "<program> /c <commandLine>" and waits. Returns the command's exit code,
// or -1 when the interpreter could not be run (DosLastError tells why:
// program must name a file on the virtual drives; no host program is ever
// run). The interpreter knows one command, "[dir]FORMAT X:" (dir holding
// FORMAT.*, or empty for the current directory and the PATH): it puts a new
// blank disk into removable drive X: and exits with 0; FORMAT exits with 4
// when it cannot format (not removable, write-protected); any other line is
// a bad command, exit code 1. Nothing is printed.
[[nodiscard]] int DosRunCommand(const char* program, const char* commandLine);

// Ends the process with the exit code (its low byte, as DOS keeps it). Never
// returns; the run time's files are flushed and closed, and restoring the
// terminal is left to the launcher once machine::Run has returned.
[[noreturn]] void DosExit(int code);

// The run time's signal(SIGINT, ...): ignored, or the default (which ends
// the program on Ctrl+C / Ctrl+Break).
void DosSetBreakIgnored(bool ignored);

// ---- critical errors (INT 24h) ----

struct CriticalErrorInfo {
    uint8_t ah;          // bit 7 clear: a disk error; bit 0: during a write
    uint8_t drive;       // 0 = A
    uint16_t errorCode;  // DI: 0 write-protected, 2 not ready, ...
};
enum CriticalAction : int { kCriticalIgnore = 0, kCriticalRetry = 1, kCriticalFail = 3 };
// A handler answers for the failing DOS call. kCriticalFail (and
// kCriticalIgnore, which the machine treats the same) makes the call fail as
// an ordinary failed call, with the device error in DosLastError:
// kErrNotReady for a drive without a disk (or with its door open),
// kErrWriteProtect for a write-protected disk. kCriticalRetry tests the
// condition again (a few times at most). Without a handler of the program's
// own the call simply fails the same way. The machine never prompts and
// never prints.
using CriticalErrorHandler = int (*)(const CriticalErrorInfo& info);

// INT 21h 35h / 25h on vector 24h.
CriticalErrorHandler DosGetCriticalErrorVector();
void DosSetCriticalErrorVector(CriticalErrorHandler handler);

}  // namespace dos
