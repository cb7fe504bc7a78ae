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

// The run time's spawn of the command interpreter: runs
// "<program> /c <commandLine>" and waits. Returns the command's exit code,
// or -1 when the interpreter could not be run (DosLastError tells why).
int DosRunCommand(const char* program, const char* commandLine);

// Ends the process with the exit code. Never returns.
[[noreturn]] void DosExit(int code);

// The run time's signal(SIGINT, ...): ignored, or the default (which ends
// the program on Ctrl+C / Ctrl+Break).
void DosSetBreakIgnored(bool ignored);

// ---- critical errors (INT 24h) ----

struct CriticalErrorInfo {
    uint8_t ah;        // bit 7 clear: a disk error; bit 0: during a write
    uint8_t drive;     // 0 = A
    uint16_t errorCode;  // DI: 0 write-protected, 2 not ready, ...
};
enum CriticalAction : int { kCriticalIgnore = 0, kCriticalRetry = 1, kCriticalFail = 3 };
// A handler answers for the failing DOS call. Returning kCriticalFail makes
// the call fail as an ordinary failed call (carry set, AX = 0xFFFF, mapped by
// the run time to kErrFailOnInt24 or the device error).
using CriticalErrorHandler = int (*)(const CriticalErrorInfo& info);

// INT 21h 35h / 25h on vector 24h.
CriticalErrorHandler DosGetCriticalErrorVector();
void DosSetCriticalErrorVector(CriticalErrorHandler handler);

}  // namespace dos
