// Copies of text in the near heap (see near_strings.h).
#include "inf/near_strings.h"

#include <cstring>

#include "machine/dos_memory.h"

char* NearStringCopy(const char* text, size_t length) {
    char* copy = static_cast<char*>(dos::NearAlloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}
