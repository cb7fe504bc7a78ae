// Keys, break and critical errors: reading keystrokes as 16-bit key codes
// (the character in the low byte, or the scan code in the high byte),
// refusing a key with a beep, draining the type-ahead buffer, the break
// signal, and the critical-error handler that makes a failing disk call
// return an error instead of prompting. Owns the handler's saved vector and
// flags.
#pragma once

#include <cstdint>

#include "machine/dos_process.h"

constexpr uint16_t KeyBackspace = 0x0008;
constexpr uint16_t KeyEnter = 0x000D;
constexpr uint16_t KeySpace = 0x0020;
constexpr uint16_t KeyHome = 0x4700;
constexpr uint16_t KeyUp = 0x4800;
constexpr uint16_t KeyPgUp = 0x4900;
constexpr uint16_t KeyLeft = 0x4B00;
constexpr uint16_t KeyRight = 0x4D00;
constexpr uint16_t KeyEnd = 0x4F00;
constexpr uint16_t KeyDown = 0x5000;
constexpr uint16_t KeyPgDn = 0x5100;
constexpr uint16_t KeyDel = 0x5300;

// Shared key codes; they keep these values for the whole run.
extern const uint16_t& HelpKey;  // 0x3B00, F1
extern const uint16_t& ExitKey;  // 0x0018, Ctrl+X
extern const uint16_t& EscKey;   // 0x001B, Esc

// Waits for one keystroke, without echo and without break checking.
uint16_t ReadKey();
// Scan-code keys unchanged; otherwise the low byte with a to z upper-cased.
uint16_t UpcaseKey(uint16_t key);
// Beeps and throws away every waiting keystroke.
void RejectKey();
// Throws away every waiting keystroke without a sound.
void DrainKeys();

// Set to 0xFF by the handler on every critical error; only the drive probe
// clears it.
extern const uint8_t& CriticalErrorSeen;
// The drive probe's clearing of the flag before it searches.
void ClearCriticalErrorSeen();

// Saves the critical-error vector and installs CriticalErrorHandler.
void InstallCriticalErrorHandler();
// Puts the saved vector back.
void RestoreCriticalErrorHandler();
// Entered by DOS inside a failing call: raises CriticalErrorSeen, resets the
// disk on a disk error, and makes the call fail without a prompt.
int CriticalErrorHandler(const dos::CriticalErrorInfo& info);

// Puts the key codes, the flags and the saved vector back to their values at
// program load (for a program started again in the same host process).
void ResetKeyboardState();

// The break signal (Ctrl+C, Ctrl+Break): ignored for the run, default at exit.
void IgnoreBreak();
void DefaultBreak();
