// The virtual DOS machine that expand and info run the installer's own
// container code in: drive C: maps a scratch directory, IN is read through
// a handle as C:\IN.PAK and the expanded file is made as C:\OUT.DAT, so
// that a failed expansion never leaves a partial output file behind.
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

// Opens IN for the machine: the file itself (standard input through the
// temporary copy InputFile makes), read through a handle that answers as
// C:\IN.PAK, never copied onto the drive. The handle, or -1 with a message.
int OpenInputHandle(const std::string& in, InputFile* file, std::string* error);

// Opens IN as OpenInputHandle does and reads its header: 2 with the input
// handle open, -1 (not a container) or another negative code with it
// closed; kPackedReadFailed, with a message, when IN cannot be opened.
int16_t OpenInputPacked(const std::string& in, InputFile* file, int* input,
                        std::string* storedExtension, std::string* error);

}  // namespace cvpack
