// The virtual DOS machine that expand and info run the installer's code in.
#include "scratch_machine.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "expand/packed_header.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace fs = std::filesystem;

namespace cvpack {

bool BootScratch(const fs::path& near, ScratchDir* scratch, std::string* error) {
    std::error_code ec;
    fs::path base = fs::absolute(near, ec);
    if (ec || !fs::is_directory(base)) {
        base = fs::temp_directory_path();
    }
    if (!MakeScratchDir(base, ".cvpack-", scratch)) {
        *error = std::string("cannot make a scratch directory: ") + std::strerror(errno);
        return false;
    }
    machine::Config config;
    machine::DriveSpec drive;
    drive.letter = 'C';
    // The machine knows the directory only by its path, so the caller's scratch directory must
    // stay in place for as long as C: is used.
    drive.disks.push_back(scratch->dir.string());
    config.drives.push_back(drive);
    config.startPath = std::string("C:\\CVPACK.EXE");
    config.memoryBudget = 1 << 20;
    return machine::Boot(config, error);
}

int OpenInputHandle(const std::string& in, InputFile* file, std::string* error) {
    if (!file->Open(in, error)) {
        return -1;
    }
    // The handle is made from the descriptor of file, so Open has to succeed first. The caller
    // owns file, which therefore outlives this call.
    int handle = machine::OpenHostFileForReading(file->Fd(), 'C', kDosInput);
    if (handle < 0) {
        *error = in + ": not a file the machine can read";
    }
    return handle;
}

// A negative result always leaves *input at -1. Only kPackedReadFailed from a failed open comes
// with a message here; for a code from OpenPacked the caller has to word its own.
int16_t OpenInputPacked(const std::string& in, InputFile* file, int* input,
                        std::string* storedExtension, std::string* error) {
    *input = OpenInputHandle(in, file, error);
    if (*input < 0) {
        return kPackedReadFailed;
    }
    // PackedStoredExtension takes no handle, so it is asked right after this call succeeds, before
    // another container is opened.
    int16_t opened = OpenPacked(*input);
    if (opened < 0) {
        (void)dos::DosClose(*input);  // read only: nothing to lose
        *input = -1;
        return opened;
    }
    *storedExtension = PackedStoredExtension();
    return opened;
}

}  // namespace cvpack
