// Fuzz target: the script reader and the section dispatcher on any bytes.
// Each input is written as SETUP.INF on a drive of a fresh machine (booting
// releases everything the previous run allocated) and read inside the
// machine, so that the end of the process through a fatal error is caught.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/setup_main.h"
#include "driver/setup_paths.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "platform/dos_memory.h"
#include "platform/dos_process.h"
#include "platform/machine.h"

namespace {

std::string& DriveDir() {
    static std::string dir = [] {
        std::string base = (std::filesystem::temp_directory_path() / "fuzz_inf_XXXXXX").string();
        char* made = mkdtemp(base.data());
        if (made == nullptr)
            std::abort();
        static std::string removeAtExit = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return std::string(made);
    }();
    return dir;
}

void Entry() {
    SetAllForegrounds(7);
    SetAllBackgrounds(1);
    LoadSetupInf();
    // What the start-up does with the lists next.
    BuildDiskPathTable();
    for (int i = 0; i < ListCount; i++) {
        InfListRow** rows = FlattenList(Lists[i]);
        if (rows != nullptr)
            dos::NearFree(rows);
    }
    dos::DosExit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = DriveDir();
    {
        std::ofstream out(dir + "/SETUP.INF", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.kind = machine::DriveKind::kFixed;
    c.disks = {dir};
    config.drives.push_back(c);
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    std::string error;
    if (!machine::Boot(config, &error))
        std::abort();
    ResetProgramData();
    machine::Run(Entry);
    return 0;
}
