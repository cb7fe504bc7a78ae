// A test's body run inside the machine after the installer's console and
// script start-up steps, and what such a run leaves to check. Shared by the
// copy and the installation-flow fixtures.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "copy/drives.h"
#include "copy/timestamp_check.h"
#include "driver/start_up.h"
#include "inf/reader.h"
#include "machine/dos_process.h"
#include "program_run.h"

namespace program_body {

using Outcome = program_run::Outcome;

inline std::function<void()>& Body() {
    static std::function<void()> body;
    return body;
}

// The start-up steps the copy engine and the flow rely on, then the body.
inline void Entry() {
    StartUp(StartUpStep::kReadScript);
    if (Body())
        Body()();
    dos::DosExit(0);
}

}  // namespace program_body
