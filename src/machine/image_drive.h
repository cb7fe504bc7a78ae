// The disk-image side of a drive: mounting an image as a disk (locked,
// checked by the volume's walk), DOS path lookup and directory listings in
// the image's own terms (names exactly as stored, entries in on-disk order,
// long-name entries never seen), the commit after each DOS call that
// changes an image, and FORMAT's new blank image. It answers for an image
// what host_entries answers for a host directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos_paths.h"
#include "machine/drive_table.h"
#include "machine/fat_volume.h"
#include "machine/host_entries.h"

namespace machine::internal {

// Opens, locks and mounts the image at host (read-only when readOnly).
// False with what is wrong with it.
bool MountImageDisk(const std::string& host, bool readOnly, std::shared_ptr<fat::Volume>* volume,
                    std::string* error);
bool ImageWritable(const fat::Volume& volume);

// Finds the components of a canonical DOS path in the disk's image and
// fills out (onImage, the entry, its directory). 0, or kErrPathNotFound.
int LookUpImagePath(const Disk& disk, const char (*components)[kDosNameSize], int count,
                    ResolvedPath* out);
// The entries of an image directory (cluster, 0 for the root) as a search
// sees them, in on-disk order: no deleted or long-name slots, the label
// included (its attribute tells it).
void ListImageEntries(fat::Volume& volume, uint32_t directory, std::vector<VisibleEntry>* entries);
// The one entry called name (upper case, no wildcards) in an image
// directory.
bool FindImageEntry(fat::Volume& volume, uint32_t directory, const char* name, VisibleEntry* entry);

// Commits the changes of one DOS call. 0, or -1 (kErrWriteFault) when the
// image could not be written: the image keeps what it had before the call.
int CommitImage(fat::Volume& volume);

// The packed DOS date and time of now.
void DosNow(uint16_t* date, uint16_t* time);

// FORMAT on a drive whose first disk is an image: a new blank image of the
// same geometry beside it ("DISK1-2.IMG" for "DISK1.IMG"), or "" when none
// can be made.
std::string MakeBlankImage(const Disk& first);

}  // namespace machine::internal
