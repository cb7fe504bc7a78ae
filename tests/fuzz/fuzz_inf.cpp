// Fuzz target: the script reader and the section dispatcher on any bytes.
// Each input is written as SETUP.INF on a drive of a fresh machine (booting
// releases everything the previous run allocated) and read inside the
// machine, so that the end of the process through a fatal error is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/setup_paths.h"
#include "driver/start_up.h"
#include "fuzz_machine.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "machine/dos_process.h"
#include "machine/machine.h"

namespace {

void Entry() {
    StartUp(StartUpStep::kDiskPathTable);
    for (int i = 0; i < ListCount; i++) {
        InfListRow** rows = FlattenList(Lists[i]);
        if (rows != nullptr)
            dos::NearFree(rows);
    }
    dos::DosExit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_machine::BootWithScript(fuzz_machine::ScratchDir("fuzz_inf_XXXXXX"), data, size);
    machine::Run(Entry);
    return 0;
}
