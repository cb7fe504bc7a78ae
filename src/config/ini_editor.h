// The INI line editor: rewrites a text file line by line through a
// temporary file in its directory, with a callback that rewrites, drops or
// appends lines, then puts the temporary file in the file's place. Every
// failure goes to the copy error dialog. Owns the state of the edit in
// progress, so that leaving setup from one of its dialogs never loses the
// file.
#pragma once

#include <cstdint>

#include "basics/bounded_text.h"
#include "inf/symbols.h"
#include "machine/dos_stdio.h"

constexpr int kIniLineSize = 200;         // a chunk of at most 199 characters
constexpr int kIniKeyLineCopySize = 256;  // BlankKeyLine's upper-case copy

// Called once per chunk read, with atEnd 0; may rewrite line in place (an
// emptied line is not written), sets done once it made its change, and may
// raise atEnd to drop the rest of the input. When done is still 0 after the
// last chunk, it is called once more with atEnd 1: what it leaves in line
// is written as the last line.
using LineEditCallback = void (*)(char* line, const void* context, int* done, int* atEnd);

// A key searched for (upper case) and the whole line that replaces a line
// holding it.
struct IniKeyPair {
    const char* key;
    const char* replacement;
};
// 0: "LOAD=" / "LOAD=\n", 1: "RUN=" / "RUN=\n".
extern const IniKeyPair IniKeyPairs[2];

// Rewrites directory (ending in '\') + name through the temporary file
// "CVSETUP.TMP" in that directory, then puts the copy in the file's place
// (see copy/file_replace.h). Only bit 3 (8, non-vital) of flags is used,
// passed on to the copy error dialog, which names the drive of the file. 0
// when the file was replaced; -1 when the user gave the edit up: the file is
// then as it was (the copy deleted). A missing file is edited as an empty
// one. A read-only file is replaced and the new one made read-only again.
[[nodiscard]] int EditIniFile(const char* directory, const char* name, LineEditCallback callback,
                              const void* context, int16_t flags);

// The callback of the LUM.INI edit; context is an IniKeyPair. A line that
// is not a comment (first character other than a space or a tab not ';')
// and holds the key in any letter case becomes the replacement line; at the
// end, when no line held it, the replacement line is appended.
void BlankKeyLine(char* line, const void* context, int* done, int* atEnd);

// When an edit is in progress (setup is being left from one of its
// dialogs): closes its files, puts the old file back under its own name
// when the replacement had moved it aside and deletes the copy (or, once the
// copy is in place, leaves it), restores DPATH and SPATH, and returns 1.
// Otherwise returns 0.
int AbandonIniEdit();

// The state of the edit in progress.
struct IniEditState {
    bool active;
    bool nonVital;
    bool clearedReadOnly;  // the edit cleared the target's read-only attribute
    char drive;            // the edited file's drive letter, for the dialogs
    dos::DosFile* target;  // null while reading a file that does not exist
    dos::DosFile* temp;    // the copy, under the replacement's temporary name
    char targetPath[kPathBufferSize];
    SavedVariable savedDpath;
    SavedVariable savedSpath;
};
constexpr IniEditState kIniEditInitial{};
void ResetIniEditor();
