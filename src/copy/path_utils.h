// Path utilities of the copy subsystem: splitting a DOS path into drive,
// directory, base name and extension. The results live in shared static
// buffers, valid until the next call.
#pragma once

constexpr int kSplitDriveSize = 3;   // "X:"
constexpr int kSplitPartSize = 144;  // directory, base name, extension

// Splits path into drive ("X:" or ""), directory (up to and including the
// last '\' or '/'), base name and extension (from the last '.' of the name
// on). Each out-pointer that is given receives the address of its buffer.
// Returns 1, or 0 when a part was too long for its buffer and was cut.
int SplitPath(const char* path, char** drive, char** directory, char** baseName, char** extension);
