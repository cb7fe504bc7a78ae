// Replacing a user's file in its directory so that no single failure loses
// it. The new file is written whole under the temporary name "CVSETUP.TMP"
// before the old one is touched. DOS rename never replaces a file, so the
// old file is then renamed to its holding name, the new one renamed into
// place, and the holding file deleted. When the new file cannot be renamed
// into place, the holding file is renamed back, and when that fails too the
// file is made again under its own name from the holding file. A holding
// file that an interrupted run left is used when the step runs again: put
// back when the file is missing, deleted when the file is there (the old
// one, or the new one already in place, whole either way). Owns the
// replacement in progress, so that leaving setup from one of its dialogs
// puts the files in order.
#pragma once

#include <cstdint>

#include "basics/bounded_text.h"

constexpr char kReplaceTempName[] = "CVSETUP.TMP";
// The holding name's extension starts with this, then the first two
// characters of the file's own extension (LUM.INI: LUM.~IN).
constexpr char kHoldingMark = '~';

// The three names of one replacement, all in the file's directory.
struct ReplacePaths {
    char target[kPathBufferSize];
    char temp[kPathBufferSize];
    char hold[kPathBufferSize];
};

// Asked about a failed step of the replacement with the copy error kind
// (kCopyErrorRename for a rename, kCopyErrorWrite for the delete of the
// holding file, kCopyErrorCreate for a holding file that cannot be put back
// or deleted before the step): true retries the step. It may leave setup
// instead of returning. Null: nobody is asked and every failure gives up.
using ReplaceAsk = bool (*)(int16_t kind, const void* context);

// The holding name of the last component of name into out (size bytes):
// its extension replaced by '~' and the extension's first two characters
// (LUM.BAK: LUM.~BA, SETUP.SUB: SETUP.~SU, a name without extension gets
// ".~"). 1, or 0 with out empty when it does not fit.
[[nodiscard]] int HoldingName(const char* name, char* out, int size);

// Starts the replacement of the file at target (in the current directory
// when it names none):
// its temporary and holding paths are made, and a holding file left by an
// interrupted run is used (see above), asking about failures. 1 to go on;
// 0 when a path does not fit or the user gave up (nothing in progress then).
[[nodiscard]] int BeginReplacement(const char* target, ReplaceAsk ask, const void* context);
// The paths of the replacement in progress.
const ReplacePaths& ReplacementPaths();

// The kinds of file the replacement may not put a new file in place of, as
// a create would refuse them: 1 when target is missing or an ordinary file
// that may be written, 0 when it is read-only, a directory or cannot be
// looked at.
[[nodiscard]] int MayReplace(const char* target);

// Puts the temporary file, written whole and closed, in the target's place.
// 1 when it is there; 0 when the user gave up (or, without ask, at the first
// failure): the old file is then under its own name again, or, when no
// rename or rebuild could put it back, under its holding name, where the
// next run finds it; the temporary file is deleted. Either way nothing is
// in progress afterwards. A holding file that cannot be deleted after the
// new file is in place is left for the next run (1).
[[nodiscard]] int FinishReplacement(ReplaceAsk ask, const void* context);

// When a replacement is in progress (setup is being left from one of its
// dialogs, or its writer gave up): the old file put back under its own name
// if it was moved aside, the temporary file deleted; returns 1. Otherwise 0.
// The writer closes its own files first.
int AbandonReplacement();

// A file missing under its own name while its holding file is there (a run
// stopped between moving the old file aside and putting the new one in
// place): the holding file is put back under the file's name, so that a
// check for the file finds it before the step that would restore it runs.
// 1 when it was put back; 0 when there was nothing to put back, it could not
// be, or a replacement is in progress.
[[nodiscard]] int PutBackHeldFile(const char* target);

// The drive letter of path, upper case (the current drive's when it names
// none): the drive the dialogs about a file name.
char DriveOfPath(const char* path);

// Nothing in progress, as at program load.
void ResetFileReplace();
