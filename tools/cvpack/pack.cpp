// cvpack pack for one file.
#include "pack.h"

#include <cstdio>
#include <filesystem>

#include "names.h"
#include "report.h"

namespace fs = std::filesystem;

namespace cvpack {

// Fills only the fields the options ask for; a value given by the user wins over the part taken
// from fileName. SETUP.EXE with both options set and no values gives "SETUP" and "EXE". On false,
// kwaj may already be partly filled and is not to be used.
bool KwajFieldsFor(const std::string& fileName, const PackOptions& options,
                   cvpack::KwajOptions* kwaj, std::string* error) {
    kwaj->length = options.length;
    // The split is at the first dot. Without one, dot is npos, so substr(0, dot) yields the whole
    // name (README) and the extension is empty.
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

std::string TooLarge(const std::string& in, uint64_t size) {
    return in + ": " + std::to_string(size) +
           " bytes; the installer's expanded length and its expander are 32-bit, so a file of "
           "2147483648 bytes or more cannot be packed";
}

namespace {

// Feeds the encoder from an InputFile. The failed flag stays set once a read returns a negative
// count, so PackStream can tell a read error from the end of the file after the encoder has
// finished.
struct InputSource : EncoderSource {
    InputFile* input;
    bool failed = false;
    explicit InputSource(InputFile* file) : input(file) {}
    long Read(uint8_t* to, size_t size) override {
        long got = input->Read(to, size);
        failed = failed || got < 0;
        return got;
    }
};

// Takes the encoder's output into an OutputFile. The bytes are counted before the write is tried,
// so the total is the output size only while failed is false.
struct OutputSink : EncoderSink {
    OutputFile* output;
    uint64_t bytes = 0;
    explicit OutputSink(OutputFile* file) : output(file) {}
    bool failed = false;
    bool Write(const uint8_t* data, size_t size) override {
        bytes += size;
        // After one failure the short circuit keeps further data from reaching the output, and
        // each later call returns false.
        failed = failed || !output->Write(data, size);
        return !failed;
    }
};

}  // namespace

bool PackStream(const std::string& in, const std::string& out, const PackOptions& options,
                const KwajOptions& kwaj, bool plain, size_t* inSize, size_t* outSize,
                std::string* error) {
    InputFile input;
    if (!input.Open(in, error)) {
        return false;
    }
    *inSize = input.Size();
    // The size is checked before the output is opened, so a refusal leaves OUT untouched.
    if (input.Size() > kLargestExpandable) {
        *error = TooLarge(in, input.Size()) + "; nothing written";
        return false;
    }
    OutputFile output;
    if (!output.Open(out, error)) {
        return false;
    }
    OutputSink sink(&output);
    InputSource source(&input);
    uint64_t read = 0;
    if (plain) {
        uint8_t chunk[65536];
        long got;
        // A count of 0 ends the loop at the end of the file and a negative one on an error. A
        // piece counts as read only once it has been written: 100000 bytes may come as 65536 and
        // then 34464.
        while ((got = source.Read(chunk, sizeof chunk)) > 0 &&
               sink.Write(chunk, static_cast<size_t>(got))) {
            read += static_cast<uint64_t>(got);
        }
    } else {
        // The header states the length the file has now; a file that
        // changes while it is read is not packed.
        Bytes header;
        // The narrowing loses nothing, because larger sizes were refused above.
        uint32_t length = static_cast<uint32_t>(input.Size());
        if (options.kwaj) {
            (void)KwajContainer({}, length, kwaj, &header);  // the fields were checked before
        } else {
            header = SzContainer({}, length);
        }
        // The encoder starts only if the header went out. It is given one byte more than the
        // stated size, so a file that has grown shows up: 1000 stated and 1001 read fails the
        // comparison below.
        if (sink.Write(header.data(), header.size())) {
            // Its failures are the source's and the sink's, told below.
            (void)LzssEncoder().Encode(&source, &sink, &read, input.Size() + 1);
        }
    }
    // This test comes first because a broken read also leaves the count short, and would otherwise
    // be reported as a changed file.
    if (source.failed) {
        *error = in + ": read failed";
        return false;
    }
    if (sink.failed) {
        return output.Commit(error);  // false, with the write's message
    }
    // This must precede Commit, since the header already carries the size taken at the start: 1000
    // stated and 990 read would make a container with a wrong length.
    if (read != input.Size()) {
        *error = in + ": changed while it was read; not packed";
        return false;
    }
    if (!output.Commit(error)) {
        return false;
    }
    *outSize = sink.bytes;
    return true;
}

int PackFile(const std::string& in, const std::string& out, const PackOptions& options) {
    // kExitOk is 0, so a nonzero result is an exit code to hand on as it is.
    if (int refused = CheckSingleOperands(in, out)) {
        return refused;
    }
    cvpack::KwajOptions kwaj;
    std::string error;
    if (options.kwaj) {
        std::string fileName = in == "-" ? std::string() : Upper(fs::path(in).filename().string());
        // Standard input is refused only when a field would have to come from the missing file
        // name; with --name=SETUP alone it can be packed.
        if (in == "-" && ((options.name && options.nameValue.empty()) ||
                          (options.ext && options.extValue.empty()))) {
            return UsageError("standard input has no name: give --name=NAME and --ext=EXT");
        }
        if (!KwajFieldsFor(fileName, options, &kwaj, &error)) {
            return Refuse(in + ": " + error);
        }
    }
    size_t inSize = 0;
    size_t outSize = 0;
    // The false is for plain: a single file is always put in a container, even SETUP.INF, which
    // PackTree copies as it is.
    if (!PackStream(in, out, options, kwaj, false, &inSize, &outSize, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    // The installer gives each installed file the date and time of its
    // source on the disk, so the packed file carries the original's.
    if (in != "-" && KindOfOutput(out) == OutputKind::kFile) {
        // The time is set only after PackStream has committed the output, as a later write would
        // change it again.
        KeepTime(in, out);
    }
    if (options.verbose) {
        ReportSizes(in, inSize, out, outSize,
                    inSize, outSize);
    }
    return kExitOk;
}

}  // namespace cvpack
