// The one-line text editor of the path questions: edits a string in place on
// one screen row, scrolling sideways when the text is longer than the field,
// and checks it on Enter; plus the path filter and the path check that turn
// it into a directory-path field.
#pragma once

#include <cstdint>

#include "basics/bounded_text.h"
// A field's buffer holds the typed characters, one character a validator may
// append (the path check's backslash) and the terminator.
constexpr int kFieldSpare = 2;

// Non-zero when character may be inserted at position.
using FieldCharFilter = int (*)(int character, int position);
// Non-zero to accept the text on Enter; may change it, and may append at most
// one character.
using FieldValidator = int (*)(char* buffer);

// Edits buffer (bufferSize bytes) on row, from column, width cells wide, and
// returns it when Enter is accepted. The text starts as initialText (which
// may be buffer itself), cut to maxLength. At most bufferSize - kFieldSpare
// characters are ever typed, whatever maxLength says, so the validator's
// appended character and the terminator always fit. replaceFirst: the first
// typed character erases the proposed text. upperCase: keys are upper-cased.
// charFilter and validator may be null. Width 0 ends the program (exit code
// 40); F1 opens help, Ctrl+X leaves setup.
char* EditField(const char* initialText, char* buffer, int16_t bufferSize, int16_t maxLength,
                int16_t replaceFirst, int16_t column, int16_t row, int16_t width, int16_t upperCase,
                FieldCharFilter charFilter, FieldValidator validator);

// EditField for directory paths: upper case, PathCharAllowed, CheckPathEntry.
char* EditPathField(const char* initialText, char* buffer, int16_t bufferSize, int16_t maxLength,
                    int16_t replaceFirst, int16_t column, int16_t row, int16_t width);

// Refuses the space and " * + , / ; < = > ? [ ] |, and ':' anywhere but right
// after the drive letter (position 1); accepts the rest of 0x20 to 0x7E.
int PathCharAllowed(int character, int position);

// Accepts a drive-rooted 8.3 directory path ("C:\", "C:\DIR\SUB.EXT") and
// gives it a trailing backslash; an initial lower-case drive letter is
// upper-cased in place. The buffer must have room for the backslash: a path
// that would not fit in kPathBufferSize with it is refused.
int CheckPathEntry(char* buffer);
