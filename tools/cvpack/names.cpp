// The names cvpack writes and looks for.
#include "names.h"

#include <cctype>
#include <cstring>

#include "basics/bounded_text.h"
#include "copy/path_utils.h"

namespace fs = std::filesystem;

namespace cvpack {

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string PackedNameOf(const std::string& name) {
    char packed[kPathBufferSize];
    if (PackedName(name.c_str(), packed, static_cast<int>(sizeof packed)) == 0) {
        return std::string();
    }
    return packed;
}

bool IsDosName(const std::string& name) {
    static const char kForbidden[] = "\"*+,/:;<=>?[\\]|. ";
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) {
        return false;
    }
    for (const std::string& part : {base, ext}) {
        for (unsigned char c : part) {
            if (c < 0x21 || std::strchr(kForbidden, c) != nullptr) {
                return false;
            }
        }
    }
    return true;
}

bool IsDosFileName(const fs::path& path) {
    return IsDosName(Upper(path.filename().string()));
}

bool IsDosExtension(const std::string& ext) {
    return !ext.empty() && IsDosName("X." + ext);
}

}  // namespace cvpack
