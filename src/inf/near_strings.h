// Copies of text in the near heap, where the script's records keep their
// strings.
#pragma once

#include <cstddef>

// A new zero-terminated copy of the first length characters of text, or
// null when the near heap is short. The copy is the caller's for good.
char* NearStringCopy(const char* text, size_t length);
