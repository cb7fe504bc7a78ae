// The SETUP.INF reader: one 16,384-byte block of the file in far memory, the
// character reader with its comment, line-count and pushback rules, and the
// token readers every section parser is built from. Owns the reader record,
// the allocation of the script tables and MaxDiskNumber.
#pragma once

#include <cstdint>

constexpr int kInfBlockSize = 16384;

// The sizes LoadSetupInf asks InfOpen for.
constexpr int kInfListCount = 5;
constexpr int kInfVariableCount = 18;
constexpr int kInfMenuCount = 6;
constexpr int kInfScreenCount = 48;

// The state of the one reader of the program. Other modules go through the
// functions below.
struct InfReader {
    uint8_t* buffer;   // kInfBlockSize bytes of far memory, null while closed
    int handle;        // DOS handle of the script, -1 while closed
    int16_t position;  // next unread byte in buffer
    int16_t count;     // valid bytes in buffer
    int16_t current;   // last character delivered, 0 to 255, or -1 at end of file
    bool pushback;     // the next InfGetChar delivers current again
    bool inComment;
    bool atLineStart;  // the last character read was a line feed
    int32_t line;      // 1-based, counts comment lines too; holds any file's count
};

// The highest disk number seen in a list row prefix; 1 after InfOpen.
extern const int16_t& MaxDiskNumber;
// Raises MaxDiskNumber to atLeast when it is lower.
void RaiseMaxDiskNumber(int16_t atLeast);

// Forgets the script being read and MaxDiskNumber (the block and the handle
// belonged to the previous machine): the state at program load.
void ResetInfReader();

// Opens "SETUP.INF" in the current directory, reads every section and closes
// it. A missing file or a script error ends the program.
void LoadSetupInf();

// Allocates the block and the script tables (ends through FatalNoMemory when
// memory is short), registers the built-in variables and opens path
// read-only. True when the file was opened.
bool InfOpen(const char* path, int listCount, int variableCount, int menuCount, int screenCount);
// Frees the block and closes the file.
void InfClose();

// The next character, 0 to 255, or -1 at end of file (sticky).
int InfGetChar();
// The next InfGetChar delivers the last character again (one level only).
void InfUngetChar();

// Skips TAB, LF, FF, CR, space and commas. -1 at end of file, 44 when a comma
// was skipped, else 32.
int InfSkipBlanks();
// Consumes the next character when it is expected; else leaves it unread.
bool InfMatch(int expected);
// A word of name characters after blanks (not commas); buffer holds max + 1
// bytes. Returns the length stored.
int InfReadWord(char* buffer, int max);
// A decimal number after InfSkipBlanks, in 16-bit arithmetic; -1 when there
// are no digits.
int InfReadNumber();
// The "N:" prefix of a list row: N, 0 when no ':' follows the digits, -1 when
// the ':' has no digits before it or N wrapped negative.
int InfReadDiskPrefix();
// Whether c ends a file name in a script (a blank, a control character, the
// end of the file, or one of " ( ) + , / : ; < = > [ ]): a name holding one
// of these, even a DOS name such as A(B).C, cannot be written in a row.
bool InfEndsFileName(int c);
// A file name after InfSkipBlanks, upper-cased, at most max characters
// stored (buffer holds max + 1). Returns the length stored.
int InfReadFileName(char* buffer, int max);
// A text in double quotes after InfSkipBlanks, at most max characters stored
// (buffer holds max + 1). 0 and an empty buffer when no quote follows or the
// file ends inside it; a control character below 24 is a syntax error.
int InfReadQuoted(char* buffer, int max);
// Reads blanks up to and including a line feed; stops before anything else.
void InfSkipLineEnd();

// The reader's current line number.
int InfLineNumber();
