// cvpack pack for one file: the options of the pack command, the KWAJ
// fields they ask for, and IN packed into OUT.
#pragma once

#include <cstdint>
#include <string>

#include "container_writer.h"
#include "host_io.h"

namespace cvpack {

struct PackOptions {
    bool kwaj = false;
    bool sz = false;
    bool length = false;
    bool name = false;
    bool ext = false;
    std::string nameValue;  // given with --name=NAME
    std::string extValue;
    bool recursive = false;
    bool verbose = false;
};

// The KWAJ fields for a file of the given name (upper case). False, with a
// message, when a stored name or extension would not be 8.3.
bool KwajFieldsFor(const std::string& fileName, const PackOptions& options, KwajOptions* kwaj,
                   std::string* error);

// data in the container the options choose ("SZ " unless --kwaj).
Bytes Pack(const Bytes& data, const PackOptions& options, const KwajOptions& kwaj);

// Why a file of size bytes cannot be packed (more than kLargestExpandable).
std::string TooLarge(const std::string& in, uint64_t size);

// Packs IN into OUT in the container the options choose (or copies it,
// plain), reading and writing in pieces. An IN too large for the installer
// is refused before OUT is opened. False with a message.
bool PackStream(const std::string& in, const std::string& out, const PackOptions& options,
                const KwajOptions& kwaj, bool plain, size_t* inSize, size_t* outSize,
                std::string* error);

// "cvpack pack IN OUT": the exit code.
int PackFile(const std::string& in, const std::string& out, const PackOptions& options);

}  // namespace cvpack
