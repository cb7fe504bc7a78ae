// The source and destination directories of the installation, the table of
// source paths by disk number that a network installation gives, and the
// string copies used for them.
#pragma once

#include <cstdint>

#include "basics/bounded_text.h"

struct InfListRow;

// Read-only views of the record; SetSourcePath and SetDestPath write it.
// "A:" at the start; after start-up the start directory, ending in '\'.
extern const char (&SourcePath)[kPathBufferSize];
// "B:" at the start; the destination directory.
extern const char (&DestPath)[kPathBufferSize];

// SourcePath := path, or DestPath := path, when it fits the buffer: 1;
// otherwise the buffer is left as it was: 0.
int SetSourcePath(const char* path);
int SetDestPath(const char* path);

// The source path of each disk number 0 to DiskPathLast from the netsetup
// list, null for a disk without one; an entry past DiskPathLast closes it.
// Null until BuildDiskPathTable has run.
// Read-only views; BuildDiskPathTable writes them.
extern const char* const* const& DiskPathTable;
extern const int& DiskPathLast;  // highest disk number the table holds (MaxDiskNumber)
// The flattened netsetup rows the table points into; kept for the run.
extern InfListRow* const* const& NetSetupRows;

// Forgets the paths and the table (the table belonged to the previous
// machine): the state at program load.
void ResetSetupPaths();

// Builds DiskPathTable from the netsetup list (Lists entry 2). Ends the
// program with "Programming error - ..." (exit code 0) when the table cannot
// be allocated or a row's disk number is out of range.
void BuildDiskPathTable();
// The table's path for disk, null for none or a disk outside the table.
const char* DiskPath(int disk);
