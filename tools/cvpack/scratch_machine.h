// The virtual DOS machine that expand and info run the installer's own
// container code in: drive C: maps a scratch directory, IN is staged in it
// as C:\IN.PAK and the expanded file is made as C:\OUT.DAT, so that a
// failed expansion never leaves a partial output file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "host_io.h"

namespace cvpack {

inline constexpr char kDosInput[] = "C:\\IN.PAK";
inline constexpr char kDosOutput[] = "C:\\OUT.DAT";

// Makes a scratch directory near the given directory (else in the host's
// temporary directory) and boots the machine with it as C:. False with a
// message.
bool BootScratch(const std::filesystem::path& near, ScratchDir* scratch, std::string* error);

// Puts IN in as C:\IN.PAK: a hard link to the file it names (through any
// links), else a copy; standard input is copied.
bool StageInput(const std::string& in, const ScratchDir& scratch, std::string* error);

// Opens the staged input and reads its header: 2 with the input handle
// open, -1 (not a container) or another negative code with it closed.
int16_t OpenStaged(int* input, std::string* storedExtension);

}  // namespace cvpack
