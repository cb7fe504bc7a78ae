// cvpack's exit codes and the lines it reports on standard error.
#include "report.h"

#include <cstdio>

namespace cvpack {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "cvpack: %s; try '--help'\n", message.c_str());
    return kExitUsage;
}

int Refuse(const std::string& message) {
    std::fprintf(stderr, "cvpack: %s; nothing written\n", message.c_str());
    return kExitFailed;
}

std::string Thousands(long long value) {
    const std::string digits = std::to_string(value);
    const size_t sign = digits[0] == '-' ? 1 : 0;
    std::string out = digits.substr(0, sign);
    for (size_t i = sign; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three. In "-123456" that holds at the 1 and the 4; the test against sign drops the
        // first, giving "-123,456".
        if (i > sign && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string Percent(size_t part, size_t whole) {
    char text[32];
    // The arithmetic is done in double, so a large part cannot overflow: 425 of 1000 gives
    // "42.5%".
    std::snprintf(
        text, sizeof text, "%.1f%%",
        whole == 0 ? 100.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// The ratio has its own pair of sizes, as from and to need not be original and packed in that
// order; the pack commands pass the same pair twice.
void ReportSizes(const std::string& from, size_t fromSize, const std::string& to, size_t toSize,
                 size_t original, size_t packed) {
    std::fprintf(stderr, "cvpack: %s (%zu bytes) -> %s (%zu bytes), packed %s of the original\n",
                 from.c_str(), fromSize, to.c_str(), toSize, Percent(packed, original).c_str());
}

}  // namespace cvpack
