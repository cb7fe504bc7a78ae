// "Did you mean": the name of a set nearest to a word that is not in it,
// by edit distance without regard to case, when one is near enough to be a
// slip of the keyboard.
#pragma once

#include <string>
#include <vector>

namespace cvinf {

// The candidate nearest to word, or "" when none is within a third of the
// word's length (at least one edit, at most three). A candidate equal to
// word (ignoring case) is never proposed.
std::string NearestName(const std::string& word, const std::vector<std::string>& candidates);

// "; did you mean NAME?" for NearestName, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

// "1 row", "2 rows".
std::string Counted(long count, const char* singular, const char* plural);

}  // namespace cvinf
