// cvpack pack for one file.
#include "pack.h"

#include <cstdio>
#include <filesystem>

#include "names.h"
#include "report.h"

namespace fs = std::filesystem;

namespace cvpack {

bool KwajFieldsFor(const std::string& fileName, const PackOptions& options,
                   cvpack::KwajOptions* kwaj, std::string* error) {
    kwaj->length = options.length;
    size_t dot = fileName.find('.');
    if (options.name) {
        kwaj->name =
            !options.nameValue.empty() ? Upper(options.nameValue) : fileName.substr(0, dot);
        if (!IsDosBaseName(kwaj->name)) {
            *error = "stored name \"" + kwaj->name + "\" is not the name part of an 8.3 name";
            return false;
        }
    }
    if (options.ext) {
        kwaj->extension = !options.extValue.empty()
                              ? Upper(options.extValue)
                              : (dot == std::string::npos ? "" : fileName.substr(dot + 1));
        if (kwaj->extension.empty()) {
            // restores a name without extension (assign, not "= \" \"":
            // GCC 12 warns falsely of an overlap on the inlined copy here)
            kwaj->extension.assign(1, ' ');
        } else if (!IsDosExtension(kwaj->extension)) {
            *error = "stored extension \"" + kwaj->extension + "\" is not an 8.3 extension";
            return false;
        }
    }
    return true;
}

Bytes Pack(const Bytes& data, const PackOptions& options, const cvpack::KwajOptions& kwaj) {
    if (!options.kwaj) {
        return cvpack::PackSz(data.data(), data.size());
    }
    return cvpack::PackKwaj(data.data(), data.size(), kwaj);
}

int PackFile(const std::string& in, const std::string& out, const PackOptions& options) {
    if (int refused = CheckSingleOperands(in, out)) {
        return refused;
    }
    cvpack::KwajOptions kwaj;
    std::string error;
    if (options.kwaj) {
        std::string fileName = in == "-" ? std::string() : Upper(fs::path(in).filename().string());
        if (in == "-" && ((options.name && options.nameValue.empty()) ||
                          (options.ext && options.extValue.empty()))) {
            return UsageError("standard input has no name: give --name=NAME and --ext=EXT");
        }
        if (!KwajFieldsFor(fileName, options, &kwaj, &error)) {
            return Refuse(in + ": " + error);
        }
    }
    Bytes data;
    if (!ReadInput(in, &data, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    if (data.size() > 0xFFFFFFFEull) {
        std::fprintf(stderr, "cvpack: %s: too large for a container\n", in.c_str());
        return kExitFailed;
    }
    Bytes packed = Pack(data, options, kwaj);
    if (!WriteOutput(out, packed, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    // The installer gives each installed file the date and time of its
    // source on the disk, so the packed file carries the original's.
    if (in != "-" && KindOfOutput(out) == OutputKind::kFile) {
        KeepTime(in, out);
    }
    if (options.verbose) {
        ReportSizes(in, data.size(), out, packed.size(), data.size(), packed.size());
    }
    return kExitOk;
}

}  // namespace cvpack
