// Bounded text in fixed buffers, shared by every part of the program: the
// size of a DOS path buffer and the copies into such buffers. A value that
// does not fit is refused, never cut; only text that is shown and nothing
// else is cut, on purpose, through CopyDisplayText.
#pragma once

#include <cstddef>
#include <cstring>

// A DOS path buffer (SourcePath, DestPath, every joined or found path):
// 143 characters and the terminator. A longer path is refused, never cut.
constexpr int kPathBufferSize = 144;

// Copies source into destination of size bytes when it fits: 1; otherwise
// (or for a null source) destination becomes empty: 0. The two may overlap.
[[nodiscard]] inline int BoundedStrCopy(char* destination, const char* source, int size) {
    if (size <= 0)
        return 0;
    size_t length = source != nullptr ? std::strlen(source) : 0;
    if (source == nullptr || length >= static_cast<size_t>(size)) {
        destination[0] = '\0';
        return 0;
    }
    std::memmove(destination, source, length + 1);
    return 1;
}

// Text to be shown and nothing else (never a path, a name or a value that
// is used again): as much of source as fits in size bytes, cut there; a
// null source is empty.
inline void CopyDisplayText(char* destination, const char* source, size_t size) {
    if (size == 0)
        return;
    size_t length = source == nullptr ? 0 : std::strlen(source);
    if (length > size - 1)
        length = size - 1;
    if (length > 0)
        std::memmove(destination, source, length);
    destination[length] = '\0';
}
