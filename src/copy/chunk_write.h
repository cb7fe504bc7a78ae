// Writing one chunk of a copy at a known position, the rule the copy engine
// and the single-file copy share: a short or failed write is put to the
// user as a write error, whatever part of the chunk reached the disk is cut
// back, and the whole chunk is written again, so that no byte is written
// twice or lost. Keeps nothing between calls.
#pragma once

#include <cstdint>

// Asks the user whether to try a failed step again (the caller's dialog:
// the kind of error, the file's vitality, its drive, and whatever screen it
// redraws). True: retry; false: the user gave the file up.
using RetryQuestion = bool (*)(void* context, int16_t kind);

// Writes count bytes of data to output, which stands at position at. True
// when the whole chunk is written (the handle then stands at at + count);
// false when the user gave up after a failure (the file is then as long as
// whatever reached it, or cut back to at). A failed cut-back or
// repositioning is a write failure of its own: asked again, never written
// over.
[[nodiscard]] bool WriteChunk(int output, const uint8_t* data, unsigned count, long at,
                              RetryQuestion ask, void* context);

// Cuts output back to at bytes and positions it there, so that what follows
// is written right after them. True when both worked.
[[nodiscard]] bool CutBackTo(int output, long at);
