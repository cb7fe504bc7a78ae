// Splitting DOS paths (see path_utils.h).
#include "copy/path_utils.h"

#include <cstring>

namespace {

char SplitDrive[kSplitDriveSize];
char SplitDirectory[kSplitPartSize];
char SplitBaseName[kSplitPartSize];
char SplitExtension[kSplitPartSize];

// Copies length characters of text into buffer (size bytes), cut to fit.
// 1 when it fitted.
int CopyPart(char* buffer, int size, const char* text, size_t length) {
    int fits = 1;
    if (length > static_cast<size_t>(size - 1)) {
        length = static_cast<size_t>(size - 1);
        fits = 0;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return fits;
}

}  // namespace

int SplitPath(const char* path, char** drive, char** directory, char** baseName, char** extension) {
    const char* p = path != nullptr ? path : "";
    int fits = 1;
    SplitDrive[0] = '\0';
    if (p[0] != '\0' && p[1] == ':') {
        fits &= CopyPart(SplitDrive, kSplitDriveSize, p, 2);
        p += 2;
    }
    const char* lastSeparator = nullptr;
    for (const char* q = p; *q != '\0'; q++) {
        if (*q == '\\' || *q == '/')
            lastSeparator = q;
    }
    if (lastSeparator != nullptr) {
        fits &= CopyPart(SplitDirectory, kSplitPartSize, p, lastSeparator - p + 1);
        p = lastSeparator + 1;
    } else {
        SplitDirectory[0] = '\0';
    }
    const char* dot = std::strrchr(p, '.');
    if (dot != nullptr) {
        fits &= CopyPart(SplitBaseName, kSplitPartSize, p, dot - p);
        fits &= CopyPart(SplitExtension, kSplitPartSize, dot, std::strlen(dot));
    } else {
        fits &= CopyPart(SplitBaseName, kSplitPartSize, p, std::strlen(p));
        SplitExtension[0] = '\0';
    }
    if (drive != nullptr)
        *drive = SplitDrive;
    if (directory != nullptr)
        *directory = SplitDirectory;
    if (baseName != nullptr)
        *baseName = SplitBaseName;
    if (extension != nullptr)
        *extension = SplitExtension;
    return fits;
}
