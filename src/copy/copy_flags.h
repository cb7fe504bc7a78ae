// The flags of a filestocopy row (its number field, 0 when absent), passed
// with every file to the copy engine and the single-file copy.
#pragma once

#include <cstdint>

enum CopyFlagBits : int16_t {
    kCopyRename = 0x01,  // the destination name is the row's quoted text (*.EXT with wildcards)
    kCopyAppend = 0x02,  // appended to the existing destination, named by the quoted text
    kCopyKeepExisting = 0x04,  // an existing destination is left as it is
    kCopyNonVital = 0x08,      // the dialogs offer to ignore the file
    kCopyAskIfNewer = 0x10,    // ask before replacing a newer destination
    kCopySkip = 0x20,          // the row is not copied
    kCopyFlatDest = 0x40,      // without wildcards: the destination's directory part is dropped
};
