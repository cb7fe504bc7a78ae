// The adapter profiles and the one in force.
#include "platform/adapter_profiles.h"

namespace machine::internal {
namespace {

// clang-format off
//                                 name              mode  B800h   1A00h  BL    EGA    3BAh   id  retrace ROM
constexpr AdapterProfile kVga     {"vga",              3, 32768,  true,  0x08, true,  false, 0, false, true};
// Differs from kVga only in mode 7 and BL 07h and even keeps the name "vga". ProfileFor never
// returns it, so VgaMonochromeDisplayProfile is the one way to get it.
constexpr AdapterProfile kVgaMono {"vga",              7, 32768,  true,  0x07, true,  false, 0, false, true};
// A size of 0 makes CellIndex return -1 before its modulo, so reads at B800h give 0FFh and writes
// are dropped.
constexpr AdapterProfile kMono    {"mono",             7,     0,  false, 0,    false, true,  7, false, false};
// With 16384 bytes the offset wraps in CellIndex: 4000h % 16384 is 0, so that offset reaches the
// first cell again.
constexpr AdapterProfile kCga     {"cga",              3, 16384,  false, 0,    false, false, 0, false, false};
constexpr AdapterProfile kEga     {"ega",              3, 32768,  false, 0,    true,  false, 0, false, true};
constexpr AdapterProfile kMcga    {"mcga",             3, 32768,  true,  0x0C, false, false, 0, false, false};
constexpr AdapterProfile kHgc     {"hercules",         7,     0,  false, 0,    false, true,  0, true,  false};
constexpr AdapterProfile kHgcPlus {"hercules-plus",    7,     0,  false, 0,    false, true,  1, true,  false};
constexpr AdapterProfile kInColor {"hercules-incolor", 7,     0,  false, 0,    false, true,  5, true,  false};
constexpr AdapterProfile kNone    {"none",             3, 32768,  false, 0,    false, false, 0, false, false};
// clang-format on

const AdapterProfile* g_current = &kVga;

}  // namespace

const AdapterProfile& ProfileFor(Adapter adapter) {
    switch (adapter) {
        case Adapter::kVga:
            return kVga;
        case Adapter::kMono:
            return kMono;
        case Adapter::kCga:
            return kCga;
        case Adapter::kEga:
            return kEga;
        case Adapter::kMcga:
            return kMcga;
        case Adapter::kHercules:
            return kHgc;
        case Adapter::kHerculesPlus:
            return kHgcPlus;
        case Adapter::kHerculesInColor:
            return kInColor;
        case Adapter::kNone:
            return kNone;
    }
    // Reached only by a value that matches none of the cases above, such as one cast from an
    // integer.
    return kVga;
}

const AdapterProfile& VgaMonochromeDisplayProfile() {
    return kVgaMono;
}

const AdapterProfile& CurrentAdapterProfile() {
    return *g_current;
}

// Keeps the address, not a copy, so the profile must outlive its use; the constants above have
// static storage and qualify.
void UseAdapterProfile(const AdapterProfile& profile) {
    g_current = &profile;
}

}  // namespace machine::internal
