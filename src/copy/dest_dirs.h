// The destination directories: making every directory of a full path,
// making sure a directory exists (with the create-directory dialog while it
// cannot be made), and preparing the destination before the file list.
#pragma once

// Makes every directory of path ("X:\DIR\...\", ending in '\') that is not
// there yet, on the path's own drive, whose current directory becomes the
// deepest one. 1, or 0 when a directory can neither be entered nor made. A
// path of another form, or one holding a ".." component or a ':' after the
// drive, ends with "Bad full path '%SECTION'." (exit code 30).
[[nodiscard]] int MakeFullPath(const char* path);

// Returns 1 once directory (ending in '\') holds a file or has been made;
// while it cannot be made the create-directory dialog asks (retry or quit).
// DPATH and DISKNAME are as before afterwards. With the source and the
// destination on one removable drive the destination disk is asked for
// first.
int EnsureDestDir(const char* directory);

// Makes the destination directory path (ending in '\') when it is not a
// root, sets DPATH to it and leaves the current drive as it was. A drive
// that cannot be selected ends with "Unknown Error (maybe in INF?)\n" (30).
int PrepareDestination(const char* path);
