// cvstamp: the build's last step for the installer's executable. Appends the
// integrity trailer (the CRC-32 of the image before it) that the program's
// self-check verifies; an image that already ends in its own valid trailer
// is left as it is, so running the step twice changes nothing.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/integrity_check.h"

namespace {

bool EndsInValidTrailer(const std::vector<char>& image) {
    if (image.size() < static_cast<size_t>(kImageTrailerSize))
        return false;
    const size_t body = image.size() - kImageTrailerSize;
    uint8_t trailer[kImageTrailerSize];
    MakeImageTrailer(Crc32(0, image.data(), body), trailer);
    return std::memcmp(image.data() + body, trailer, kImageTrailerSize) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: cvstamp EXECUTABLE\n"
                     "Appends the integrity trailer (\"CVCK\" and the CRC-32 of the image before\n"
                     "it) that the installer checks at the start of the installation.\n");
        return argc == 2 ? 0 : 64;
    }
    std::vector<char> image;
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cvstamp: cannot read %s\n", argv[1]);
            return 1;
        }
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (EndsInValidTrailer(image))
        return 0;
    uint8_t trailer[kImageTrailerSize];
    MakeImageTrailer(Crc32(0, image.data(), image.size()), trailer);
    std::ofstream out(argv[1], std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(trailer), kImageTrailerSize);
    out.close();
    if (!out) {
        std::fprintf(stderr, "cvstamp: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
