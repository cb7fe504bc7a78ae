// The adapter profiles and the one in force.
#include "machine/adapter_profiles.h"

namespace machine::internal {
namespace {

// clang-format off
//                                 name              mode  B800h   1A00h  BL    EGA    3BAh   id  retrace ROM   8514
constexpr AdapterProfile kVga     {"vga",              3, 32768,  true,  0x08, true,  false, 0, false, true,  false};
// Shares its name with kVga and differs only in mode 7 and display code 07h.
constexpr AdapterProfile kVgaMono {"vga",              7, 32768,  true,  0x07, true,  false, 0, false, true,  false};
// MonoStatus shifts the id into bits 4 to 6: 7 gives 70h. As retrace is false, bit 7 stays set, so
// reads alternate between F9h and F0h.
constexpr AdapterProfile kMono    {"mono",             7,     0,  false, 0,    false, true,  7, false, false, false};
constexpr AdapterProfile kCga     {"cga",              3, 16384,  false, 0,    false, false, 0, false, false, false};
// Answers the EGA call (12h) but not 1Ah; kMcga does the reverse.
constexpr AdapterProfile kEga     {"ega",              3, 32768,  false, 0,    true,  false, 0, false, true,  false};
constexpr AdapterProfile kMcga    {"mcga",             3, 32768,  true,  0x0C, false, false, 0, false, false, false};
// Here bit 7 of the status follows the read count: clear for reads 1 to 3, set for 4 to 7, clear
// again for 8 to 11.
constexpr AdapterProfile kHgc     {"hercules",         7,     0,  false, 0,    false, true,  0, true,  false, false};
constexpr AdapterProfile kHgcPlus {"hercules-plus",    7,     0,  false, 0,    false, true,  1, true,  false, false};
constexpr AdapterProfile kInColor {"hercules-incolor", 7,     0,  false, 0,    false, true,  5, true,  false, false};
// Answers none of the adapter probes, yet keeps mode 3 and the colour text memory.
constexpr AdapterProfile kNone    {"none",             3, 32768,  false, 0,    false, false, 0, false, false, false};
constexpr AdapterProfile kVga8514 {"vga",              3, 32768,  true,  0x08, true,  false, 0, false, true,  true};
// clang-format on

constexpr uint16_t kFloatingBus = 0xFFFF;

// The pointer is dereferenced without a check, so it must never be null.
struct ProfileState {
    const AdapterProfile* current;
    uint16_t port92E8;
};
ProfileState g_state = {&kVga, kFloatingBus};

}  // namespace

// Never gives kVgaMono or kVga8514, which have their own functions below; a value outside the
// listed cases gets kVga.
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
    return kVga;
}

const AdapterProfile& VgaMonochromeDisplayProfile() {
    return kVgaMono;
}

const AdapterProfile& Vga8514Profile() {
    return kVga8514;
}

const AdapterProfile& CurrentAdapterProfile() {
    return *g_state.current;
}

// Keeps the address, not a copy, so the profile must outlive its use. The latch is reset with it,
// so a value written under the former profile cannot be read back.
void UseAdapterProfile(const AdapterProfile& profile) {
    g_state = {&profile, kFloatingBus};
}

uint16_t Port92E8Latch() {
    return g_state.port92E8;
}

// Stores under any profile; PortOutWord checks for the 8514/A before calling.
void SetPort92E8Latch(uint16_t value) {
    g_state.port92E8 = value;
}

}  // namespace machine::internal
