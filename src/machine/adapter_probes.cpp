// The adapter probes answered from the adapter profile in force.
//
// Only the 8514/A profile decodes the 8514/A's ports: its error term
// register at 92E8h reads back what was written, and bit 6 of the subsystem
// status at 42E8h is clear. Elsewhere they read as the floating bus (FFFFh),
// so the 5555h written to 92E8h never reads back. The ROM areas carry no
// vendor signature: the system ROM at F000h is zero but for the BIOS date
// and the model byte, and a video ROM at C000h (VGA, EGA) has only its
// option ROM header.
#include "machine/adapter_probes.h"

#include "machine/adapter_profiles.h"
#include "machine/machine_internal.h"
#include "machine/video_bios.h"
#include "machine/video_memory.h"

namespace bios {
namespace {

using machine::internal::CurrentAdapterProfile;

constexpr uint16_t kRomBiosSegment = 0xF000;
constexpr uint16_t kVideoRomSegment = 0xC000;
constexpr uint16_t k8514ErrorTermPort = 0x92E8;
constexpr uint16_t k8514StatusPort = 0x42E8;
constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint16_t kMonoStatusPort = 0x3BA;
constexpr uint16_t kBiosDateOffset = 0xFFF5;
constexpr char kBiosDate[] = "01/15/92";
constexpr uint16_t kModelByteOffset = 0xFFFE;
constexpr uint8_t kModelAt = 0xFC;

struct ProbeState {
    // Reads of the status port so far: the vertical retrace bit of a
    // Hercules card changes every few reads, as a real one does while a
    // program polls it.
    unsigned statusReads;
};
constexpr ProbeState kProbesInitial = {0};
ProbeState probes = kProbesInitial;

uint8_t SystemRomByte(uint16_t offset) {
    if (offset >= kBiosDateOffset && offset < kBiosDateOffset + sizeof(kBiosDate) - 1) {
        return static_cast<uint8_t>(kBiosDate[offset - kBiosDateOffset]);
    }
    if (offset == kModelByteOffset) {
        return kModelAt;
    }
    return 0x00;
}

uint8_t VideoRomByte(uint16_t offset) {
    if (!CurrentAdapterProfile().videoRom) {
        return 0xFF;
    }
    switch (offset) {
        case 0:
            return 0x55;  // option ROM signature 55h AAh
        case 1:
            return 0xAA;
        case 2:
            return 0x40;  // its size in 512-byte blocks: 32 KB
        default:
            return 0x00;
    }
}

uint8_t MonoStatus() {
    const auto& profile = CurrentAdapterProfile();
    if (!profile.statusPort) {
        return 0xFF;
    }
    ++probes.statusReads;
    // Bit 0 (horizontal retrace) and bit 3 (video) change on every card.
    uint8_t value = static_cast<uint8_t>((profile.statusIdBits & 7) << 4);
    value |= (probes.statusReads & 1) ? 0x09 : 0x00;
    if (profile.retraceToggles) {
        value = static_cast<uint8_t>(value | (((probes.statusReads >> 2) & 1) ? 0x80 : 0x00));
    } else {
        value |= 0x80;
    }
    return value;
}

}  // namespace

void Int10(Registers& regs) {
    const auto& profile = CurrentAdapterProfile();
    uint8_t ah = static_cast<uint8_t>(regs.ax >> 8);
    uint8_t al = static_cast<uint8_t>(regs.ax & 0xFF);
    uint8_t bl = static_cast<uint8_t>(regs.bx & 0xFF);
    if (ah == 0x1A && al == 0x00) {
        if (profile.displayCombination) {
            regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | 0x1A);
            regs.bx = profile.activeDisplay;  // no alternate display (BH 0)
        }
        return;
    }
    if (ah == 0x12 && bl == 0x10) {
        if (profile.egaBios) {
            regs.bx = 0x0003;  // BH 0: colour mode; BL 3: 256 KB
            regs.cx = 0x0009;  // switch settings of a colour display
        }
        return;
    }
    if (ah == 0x0F) {
        uint8_t columns = 0;
        uint8_t page = 0;
        uint8_t mode = VideoGetMode(&columns, &page);
        regs.ax = static_cast<uint16_t>((columns << 8) | mode);
        regs.bx = static_cast<uint16_t>((page << 8) | (regs.bx & 0xFF));
        return;
    }
    // 30h, 6Fh, BFh, F0h, FFh and the rest: extensions no profile has.
}

void Int15(Registers& regs) {
    // No profile's system BIOS has functions 06h or 41h: unsupported, as a
    // BIOS answers it.
    regs.ax = static_cast<uint16_t>(0x8600 | (regs.ax & 0xFF));
    regs.carry = true;
}

uint8_t PortInByte(uint16_t port) {
    if (port == kMonoStatusPort) {
        return MonoStatus();
    }
    return 0xFF;
}

uint16_t PortInWord(uint16_t port) {
    if (port == kMonoStatusPort) {
        return static_cast<uint16_t>(0xFF00 | MonoStatus());
    }
    if (CurrentAdapterProfile().adapter8514) {
        if (port == k8514ErrorTermPort)
            return machine::internal::Port92E8Latch();
        if (port == k8514StatusPort)
            return 0xFFBF;  // bit 6 clear: an 8514/A is there
    }
    return 0xFFFF;
}

void PortOutByte(uint16_t, uint8_t) {}

void PortOutWord(uint16_t port, uint16_t value) {
    if (port == k8514ErrorTermPort && CurrentAdapterProfile().adapter8514)
        machine::internal::SetPort92E8Latch(value);
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
    switch (segment) {
        case kColourTextSegment:
            return machine::internal::ReadColourMemory(offset);
        case kVideoRomSegment:
            return VideoRomByte(offset);
        case kRomBiosSegment:
            return SystemRomByte(offset);
        default:
            return 0xFF;
    }
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    uint8_t low = PeekByte(segment, offset);
    uint8_t high = PeekByte(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    if (segment != kColourTextSegment) {
        return;
    }
    machine::internal::WriteColourMemory(offset, static_cast<uint8_t>(value & 0xFF));
    machine::internal::WriteColourMemory(static_cast<uint16_t>(offset + 1),
                                         static_cast<uint8_t>(value >> 8));
}

}  // namespace bios

namespace machine::internal {

void ResetAdapterProbes() {
    bios::probes = bios::kProbesInitial;
}

}  // namespace machine::internal
