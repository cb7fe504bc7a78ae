// cvpack's exit codes and the lines it reports on standard error: usage
// errors, refusals made before anything is written, sizes and ratios.
#pragma once

#include <cstddef>
#include <string>

namespace cvpack {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a file not packed or expanded, a refusal, a broken container
constexpr int kExitUsage = 2;

// "cvpack: MESSAGE; try '--help'" on standard error; kExitUsage.
int UsageError(const std::string& message);

// A refusal made before anything was written: "cvpack: MESSAGE; nothing
// written" on standard error; kExitFailed.
int Refuse(const std::string& message);

// value with a comma between each group of three digits ("23,718").
std::string Thousands(long long value);

// part of whole as a percentage with one decimal ("42.5%"); 100% of nothing.
std::string Percent(size_t part, size_t whole);

// The -v line: "cvpack: FROM (N bytes) -> TO (M bytes), packed P of the
// original".
void ReportSizes(const std::string& from, size_t fromSize, const std::string& to, size_t toSize,
                 size_t original, size_t packed);

}  // namespace cvpack
