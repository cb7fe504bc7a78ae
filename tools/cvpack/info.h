// cvpack info: each container's kind and header fields, and its stream
// decoded (writing nothing) against the length the header states.
#pragma once

#include <string>
#include <vector>

namespace cvpack {

// "cvpack info IN...": the exit code (1 when a container is broken).
int Info(const std::vector<std::string>& files);

}  // namespace cvpack
