// The DOS file services on a disk image: the image halves of the handle
// services (open, create, read, write, size, date, close) and of the name
// services (delete, rename, attributes, make and remove directory), with
// DOS's own rules: new entries in the first free slot, a full root
// directory refused (access denied), the archive bit and the time set when
// a written file is closed unless the program set the time, the chain
// freed by delete. Each call that changes the image commits it before it
// returns. The callers (file_handles, dos_files) do the checks both kinds
// of drive share and keep the journal.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/dos_paths.h"
#include "machine/fat_volume.h"

namespace machine::internal {

struct ImageHandle {
    std::shared_ptr<fat::Volume> volume;  // null: the handle is a host file
    fat::DirEntry entry;                  // the file's slot
    uint32_t position = 0;
    bool written = false;  // archive bit and time at close
    bool timeSet = false;  // the program set the date: close keeps it
    uint32_t sizeAtOpen = 0;
};

// Returns 0 or -1 with the DOS error, unless said otherwise.
int ImageOpenFile(const ResolvedPath& r, ImageHandle* handle);
// Creates the file (or empties an existing one) with the attribute.
int ImageCreateFile(const ResolvedPath& r, unsigned attribute, ImageHandle* handle);
// The count read or written, or -1. A write short of count: a full disk.
int ImageRead(ImageHandle& handle, void* buffer, unsigned count);
int ImageWrite(ImageHandle& handle, const void* buffer, unsigned count);
long long ImageFileSize(ImageHandle& handle);
int ImageChangeSize(ImageHandle& handle, uint32_t size);
void ImageFileTime(ImageHandle& handle, uint16_t* date, uint16_t* time);
int ImageSetFileTime(ImageHandle& handle, uint16_t date, uint16_t time);
// Closing: a written file gets the archive bit, and the time of now unless
// the program set one. failed: the close fails, and the entry goes back to
// the size the file had when it was opened.
int ImageCloseFile(ImageHandle& handle, bool failed);

int ImageDelete(const ResolvedPath& r);
int ImageRename(const ResolvedPath& from, const ResolvedPath& to);
int ImageSetAttributes(const ResolvedPath& r, unsigned attribute);
int ImageMakeDirectory(const ResolvedPath& r);
// kErrAccessDenied when the directory is not empty.
int ImageRemoveDirectory(const ResolvedPath& r);

}  // namespace machine::internal
