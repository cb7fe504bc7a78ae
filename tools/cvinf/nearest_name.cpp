// Nearest names by edit distance (see nearest_name.h).
#include "nearest_name.h"

#include <algorithm>
#include <cctype>

namespace cvinf {
namespace {

// Finds a suggestion for a mistyped word by measuring its edit distance to each candidate in turn
// and keeping the closest within a limit; an empty name means no suggestion and makes the hint
// text empty too.
char Folded(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Insertions, deletions, substitutions and swaps of neighbours.
size_t Distance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b, so row and
    // column 0 count pure insertions or deletions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap costs one edit, not two: "ifle" to "file" is 1. The guards keep i - 2 and j -
            // 2 from wrapping below zero.
            if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) &&
                Folded(a[i - 2]) == Folded(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& candidates) {
    // Words up to 5 characters allow 1 edit, 6 to 8 allow 2, longer ones 3.
    const size_t limit = std::min<size_t>(3, std::max<size_t>(1, word.size() / 3));
    std::string best;
    // Starting one past the limit lets the strict comparison below reject distant names and keep
    // the earliest of equals.
    size_t bestDistance = limit + 1;
    for (const std::string& candidate : candidates) {
        size_t distance = Distance(word, candidate);
        if (distance == 0)
            continue;
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    std::string nearest = NearestName(word, candidates);
    return nearest.empty() ? std::string() : "; did you mean " + nearest + "?";
}

std::string Counted(long count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace cvinf
