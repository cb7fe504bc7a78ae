// Fuzz target: WriteText on any text and any variable values. The input is
// split at zero bytes: the first piece is the text, the following pieces are
// the values of variables 0, 1, 2 ... The first two bytes of the text also
// place the cursor, so runs start anywhere on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/text_output.h"
#include "driver/setup_main.h"
#include "inf/symbols.h"
#include "machine/machine.h"

namespace {

constexpr int kFuzzVariableCount = 32;

struct FuzzTable {
    Variable records[kFuzzVariableCount];
    Variable* entries[kFuzzVariableCount];
    std::string values[kFuzzVariableCount];
};

void BootOnce() {
    static bool booted = false;
    if (booted)
        return;
    machine::Config config;
    config.startPath = std::string("C:\\SETUP.EXE");
    std::string error;
    if (!machine::Boot(config, &error))
        std::abort();
    booted = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BootOnce();
    ResetProgramData();

    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            pieces.emplace_back();
        } else {
            pieces.back() += static_cast<char>(data[i]);
        }
    }

    static FuzzTable table;
    for (int i = 0; i < kFuzzVariableCount; ++i) {
        table.entries[i] = &table.records[i];
        size_t piece = static_cast<size_t>(i) + 1;
        if (piece < pieces.size()) {
            table.values[i] = pieces[piece];
            table.records[i].value = table.values[i].data();
        } else {
            table.records[i].value = nullptr;
        }
    }
    UseVariableTable(table.entries, kFuzzVariableCount);

    // Some numbered colours defined, some not; screen colours from the input.
    for (int d = 1; d < kNumberedColorCount; ++d) {
        SetNumberedColor(d, d % 2 ? ColorPair{static_cast<uint8_t>(d), 0} : ColorPair{0xFF, 0xFF});
    }
    const std::string& text = pieces[0];
    if (text.size() >= 2) {
        SetCursor(static_cast<int16_t>(static_cast<uint8_t>(text[0])),
                  static_cast<int16_t>(static_cast<uint8_t>(text[1])));
        SetScreenColors({static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1])});
        SetMonoDisplay(text[0] & 1);
    }
    WriteText(text.c_str());

    UseVariableTable(nullptr, 0);
    return 0;
}
