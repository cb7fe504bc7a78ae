// Disk tables and disk prompts: the names of the source and destination
// disks, relative source paths, and the dialogs that get the right source
// disk (or source directory) and a responding destination disk in front of
// the copy engine. Checks quietly first and prompts only when the file is
// not where it should be. Owns CurrentSourceDisk and the search area of its
// checks of wildcard names.
#pragma once

#include <cstdint>

struct Screen;

// The source disk being copied: 0 at start; set by the file list.
int16_t CurrentSourceDisk();
void SetCurrentSourceDisk(int16_t disk);

// The quoted text of the first row of the sdisks / ddisks list with disk
// number disk (included lists are not entered); "" for a row without one.
// No such row: NUM := disk and the fatal error "Name for disk %NUM missing
// from SETUP.INF" (exit code 30).
const char* SourceDiskName(int disk);
const char* DestDiskName(int disk);

// Applies the relative path rel to base (an X:\ directory, kPathBufferSize
// bytes, changed in place; it ends in '\' afterwards): "\X" from the root,
// ".." and "..\X" from the parent, "." and ".\X" from base. A base without
// "X:\" ends with "rgchSourcePath does not contain a drive letter", any other
// form of rel, or a result too long for the buffer, with "Bad relative path
// '%SECTION'." (exit code 3).
void ResolveRelativePath(char* base, const char* rel);

// Makes sure file (null: only the disk matters; may hold wildcards) is
// reachable through SourcePath: checks the packed name quietly, then the
// disk-path table's entry for CurrentSourceDisk when the source drive is not
// removable, then prompts. pathEntry: the user types the source directory
// (INSDISKPATH, INSDISKPATH2); otherwise the user changes the disk
// (INSDISKNOPATH, WRONGDISK, BADSDISK). 1 when the file is there, 0 when the
// user chose to ignore a non-vital file; quitting does not return. The
// caller sets DISKNAME first.
[[nodiscard]] int PromptSourceDisk(bool pathEntry, const char* file, bool nonVital);

// What PromptSourceDiskWith does before it prompts.
enum SourcePromptSteps : int {
    // Looks for the file quietly (packed name in SourcePath, then the
    // candidate) and returns without a screen when it is there.
    kPromptQuietCheck = 0x01,
    // Applies the disk-path table's entry for CurrentSourceDisk to the
    // candidate when the source drive is not removable.
    kPromptDiskPath = 0x02,
    kPromptAllSteps = kPromptQuietCheck | kPromptDiskPath,
};
// PromptSourceDisk with only the steps given (PromptSourceDisk takes them
// all). Without the quiet check the prompt is always shown: a disk is known
// only by its files, and the caller knows the wrong disk may hold one of
// the name. Without the disk-path step no table entry is applied (a disk
// that is not one of the distribution's, in a drive of its own).
[[nodiscard]] int PromptSourceDiskWith(bool pathEntry, const char* file, bool nonVital, int steps);

// Shows screen and asks retry or ignore: a non-vital file gets the items of
// the RETRYORIGNORE menu by position, a vital one the screen's own menu by
// value. 1 retry, 0 ignore; any other choice quits (no return).
[[nodiscard]] int AskRetryOrIgnore(Screen* screen, bool nonVital);

// Returns when the drive of DestPath responds: INSNEWDISK first for a
// removable drive, then BADDDISK (value 0 formats the disk) while it does not
// respond. The caller sets DISKNAME first.
void PromptDestDisk();

// CurrentSourceDisk 0 and the search area unused, as at program load.
void ResetDiskPrompts();
