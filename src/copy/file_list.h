// The file list: the flattened filestocopy rows copied disk by disk, with
// each source disk made present, wildcard and whole-directory rows
// expanded, the rename rules of the row flags applied and the destination
// sub-directories made.
#pragma once

struct InfListRow;

// Copies the rows (a null-terminated array) in ascending disk order, rows
// of one disk in array order. NUM counts down the rows not yet taken;
// DISKNAME and CurrentSourceDisk follow the disks. Fatal: "Bad Wildcard
// rename" (exit code 8) and "Bad full path '%SECTION'." (30) for a name
// that leaves the destination or does not fit the 144-byte buffers.
void CopyFileList(InfListRow* const* rows);
