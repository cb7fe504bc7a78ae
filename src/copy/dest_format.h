// Formatting the destination floppy when it does not respond: the system's
// FORMAT, found along the PATH or on the system disk in the other floppy
// drive, run through the command interpreter. Owns nothing beyond one call.
#pragma once

// The longest command line handed to the command interpreter.
constexpr int kFormatCommandMax = 79;

// Formats the disk in drive letter when that drive is removable; nothing is
// reported (the caller tests the drive again). A command line longer than
// kFormatCommandMax characters is not run.
void FormatDestDisk(char letter);
