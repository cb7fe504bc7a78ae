// Every adapter profile answers the probes of video detection so that the
// probe sequence, run in its order, yields the profile's class code.
#include "machine/adapter_probes.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/video_keys_fixture.h"
#include "machine/adapter_profiles.h"
#include "machine/video_bios.h"

namespace {

using bios::PeekByte;
using bios::PeekWord;
using bios::PortInByte;
using bios::Registers;

// Boots a machine for each display adapter and checks what its BIOS calls, ports and memory
// answer, both singly and through a chain of probes that returns a class code. Two helpers load
// registers, raise the interrupt and hand back what it left; the chain mixes them with raw port
// and memory reads. The configuration given to the boot picks the adapter, so a test that swaps in
// another profile does so after booting. Ports and video memory keep state between calls, which is
// why tests boot first and some boot again midway.
Registers Call10(uint16_t ax, uint16_t bx = 0, bool carry = false) {
    Registers r{ax, bx, 0, 0, 0, 0, 0, carry};
    bios::Int10(r);
    return r;
}

// Carry goes in set, so a BIOS that ignores the function reads as a failure. The 0600h and 4100h
// probes count on this: only a handler that clears carry can pass them.
Registers Call15(uint16_t ax, uint16_t bx = 0) {
    Registers r{ax, bx, 0, 0, 0, 0, 0, true};
    bios::Int15(r);
    return r;
}

// The detection probes in their order; the first that recognises the
// hardware decides.
int ProbeSequence() {
    // The word has to be written before it can be read back. This probe comes first, so a machine
    // that passes it gets 4 whatever its BIOS answers to the later calls.
    bios::PortOutWord(0x92E8, 0x5555);
    if (bios::PortInWord(0x92E8) == 0x5555 && (bios::PortInWord(0x42E8) & 0x40) == 0) {
        return 4;  // an 8514/A
    }
    Registers r = Call10(0x1A00);
    // AL goes in as 0, so 1Ah there can only come from a BIOS that knows the call. Only then does
    // BL hold a display code worth testing.
    if ((r.ax & 0xFF) == 0x1A && ((r.bx & 0xFF) == 0x07 || (r.bx & 0xFF) == 0x08)) {
        return 3;
    }
    if ((r.ax & 0xFF) == 0x1A && ((r.bx & 0xFF) == 0x0B || (r.bx & 0xFF) == 0x0C)) {
        return 8;
    }
    r = Call10(0x1200, 0x0010);
    // BL goes in as 10h, and a BIOS without this function leaves it so. Any other value means the
    // call was answered.
    if ((r.bx & 0xFF) != 0x10) {
        return 2;
    }
    if (PeekByte(0xF000, 0xC000) == 0x21) {
        return 15;
    }
    if (PeekWord(0xC000, 0x0030) == 0x5445) {
        return 14;
    }
    r = Call10(0x6F00, 0);
    if (r.bx == 0x4850) {
        r = Call10(0x6F01);
        // A machine that passes the first call but not this test is not decided here; it falls
        // through to the later probes.
        if ((r.ax & 0xFF) == 0x41 && ((r.ax >> 8) & 0x10) == 0) {
            return 21;
        }
    }
    int incolor = 0, plus = 0;
    // Other bits of the status port may change between reads, so the pattern is sampled 100 times
    // and must win more than half.
    for (int i = 0; i < 100; ++i) {
        incolor += (PortInByte(0x3BA) & 0x70) == 0x50;
    }
    if (incolor > 50) {
        return 19;
    }
    // This mask drops bit 6, so the earlier pattern passes it too: 50h & 30h is 10h. The stricter
    // test must therefore stay ahead, or class 19 would come out as 18.
    for (int i = 0; i < 100; ++i) {
        plus += (PortInByte(0x3BA) & 0x30) == 0x10;
    }
    if (plus > 50) {
        return 18;
    }
    uint8_t first = PortInByte(0x3BA) & 0x80;
    // One change of bit 7 against the first sample decides. A bit that stays still costs the full
    // 65535 reads before the chain moves on.
    for (int i = 0; i < 65535; ++i) {
        if ((PortInByte(0x3BA) & 0x80) != first) {
            return 17;
        }
    }
    if (Call10(0xF000, 0).bx == 0x4F4B) {
        return 16;
    }
    for (uint16_t offset :
         {uint16_t{0xC04A}, uint16_t{0xC050}, uint16_t{0xE017}, uint16_t{0xC04C}}) {
        if (PeekWord(0xF000, offset) == 0x4C4F) {
            return 10;
        }
    }
    r = Call15(0x0600, 0);
    if (!r.carry && r.bx != 0) {
        return 13;
    }
    // The byte test guards the call. A BIOS that leaves AX alone returns AH = FFh, which is
    // neither 03h nor 07h, and would otherwise pass as class 12.
    if (PeekByte(0xF000, 0xFFF5) == 0x50) {
        uint8_t ah = static_cast<uint8_t>(Call10(0xFF00).ax >> 8);
        if (ah != 0x03 && ah != 0x07) {
            return 12;
        }
    }
    if (PeekWord(0xF000, 0xE003) == 0x5957 && PeekWord(0xF000, 0xE005) == 0x4553) {
        return 11;
    }
    uint16_t t = PeekWord(0xF000, 0xE000);
    if (t == 0x3354 || t == 0x3254) {
        return 22;
    }
    if (PeekWord(0xF000, 0xFFEA) == 0x4F43 && PeekWord(0xF000, 0xFFEC) == 0x504D &&
        PeekWord(0xF000, 0xFFEE) == 0x5141) {
        return 23;  // (the BFh call is not needed: no profile gets this far)
    }
    r = Call10(0x3000);
    if (r.cx != 0 || r.dx != 0) {
        return 9;  // no profile answers 30h
    }
    r = Call15(0x4100);
    if (!r.carry) {
        return 20;
    }
    if ((Call10(0x0F00).ax & 0xFF) == 7) {
        return 0;
    }
    // The offsets lie 4000h (16 KB) apart. Where memory repeats after 16 KB they name the same
    // word, so the second write replaces the first; the higher offset must be written first for
    // the read to show it.
    bios::PokeWord(0xB800, 0x7FFE, 0x1234);
    bios::PokeWord(0xB800, 0x3FFE, 0x5678);
    if (PeekWord(0xB800, 0x7FFE) == 0x5678) {
        return 1;
    }
    return -1;
}

TEST(AdapterProfiles, EachYieldsItsClassCode) {
    struct Case {
        const char* name;
        machine::Adapter adapter;
        int code;
    } cases[] = {
        {"vga", machine::Adapter::kVga, 3},
        {"mcga", machine::Adapter::kMcga, 8},
        {"ega", machine::Adapter::kEga, 2},
        {"mono", machine::Adapter::kMono, 0},
        {"cga", machine::Adapter::kCga, 1},
        {"hercules", machine::Adapter::kHercules, 17},
        {"hercules-plus", machine::Adapter::kHerculesPlus, 18},
        {"hercules-incolor", machine::Adapter::kHerculesInColor, 19},
        {"none", machine::Adapter::kNone, -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(c.adapter)));
        EXPECT_EQ(ProbeSequence(), c.code) << c.name;
    }
}

TEST(AdapterProfiles, VgaWithAnAnalogMonochromeDisplay) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kVga)));
    // The swap follows the boot, which sets the profile from the configuration. Display code 07h
    // must lead to the same class as 08h.
    machine::internal::UseAdapterProfile(machine::internal::VgaMonochromeDisplayProfile());
    Registers r = Call10(0x1A00);
    EXPECT_EQ(r.bx & 0xFF, 0x07);
    EXPECT_EQ(ProbeSequence(), 3);
}

TEST(AdapterProfiles, No8514ReadsBackTheTestWord) {
    for (machine::Adapter adapter : {machine::Adapter::kVga, machine::Adapter::kMono,
                                     machine::Adapter::kCga, machine::Adapter::kNone}) {
        ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(adapter)));
        bios::PortOutWord(0x92E8, 0x5555);
        // Both halves of the 8514/A probe must fail here: the word is not kept, and bit 6 of the
        // second port reads as set.
        EXPECT_NE(bios::PortInWord(0x92E8), 0x5555);
        EXPECT_NE(bios::PortInWord(0x42E8) & 0x40, 0);
    }
}

TEST(AdapterProfiles, An8514ReadsBackTheTestWordUntilTheNextBoot) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kVga)));
    machine::internal::UseAdapterProfile(machine::internal::Vga8514Profile());
    EXPECT_EQ(bios::PortInWord(0x92E8), 0xFFFF) << "nothing written yet";
    bios::PortOutWord(0x92E8, 0x5555);
    EXPECT_EQ(bios::PortInWord(0x92E8), 0x5555);
    EXPECT_EQ(bios::PortInWord(0x42E8) & 0x40, 0);
    EXPECT_EQ(ProbeSequence(), 4);
    // A new boot must drop both the swapped profile and the word left in the port.
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kVga)));
    EXPECT_NE(bios::PortInWord(0x92E8), 0x5555);
}

// The status port's retrace bit follows the reads since the boot, so a
// second machine answers the same reads the same way as the first.
TEST(AdapterProfiles, StatusPortReadsStartAgainWithEachBoot) {
    auto reads = [] {
        std::string bits;
        // Mask 89h keeps bits 7, 3 and 0, so the string records how they change over twelve reads.
        for (int i = 0; i < 12; ++i) bits += std::to_string(bios::PortInByte(0x3BA) & 0x89) + " ";
        return bits;
    };
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kHercules)));
    const std::string first = reads();
    // This machine is left one read into the sequence. A read count that outlived the boot would
    // shift the string taken from the next one.
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kHercules)));
    (void)bios::PortInByte(0x3BA);  // one read more than a multiple of the period
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kHercules)));
    EXPECT_EQ(reads(), first);
}

TEST(AdapterProfiles, ColourMemoryWrapsOnlyOnCga) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kCga)));
    bios::PokeWord(0xB800, 0x7FFE, 0x1234);
    bios::PokeWord(0xB800, 0x3FFE, 0x5678);
    EXPECT_EQ(PeekWord(0xB800, 0x7FFE), 0x5678);
    for (machine::Adapter adapter :
         {machine::Adapter::kVga, machine::Adapter::kEga, machine::Adapter::kMcga}) {
        ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(adapter)));
        bios::PokeWord(0xB800, 0x7FFE, 0x1234);
        bios::PokeWord(0xB800, 0x3FFE, 0x5678);
        EXPECT_EQ(PeekWord(0xB800, 0x7FFE), 0x1234) << static_cast<int>(adapter);
    }
}

TEST(AdapterProfiles, VisiblePageIsTheCellBuffer) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kVga)));
    bios::VideoSetCursorPosition(0, 0, 1);
    bios::VideoWriteCharAttr(0, 'Q', 0x4E, 1);
    // A cell is a word with the character in the low byte and the attribute in the high one: 'Q'
    // is 51h, so column 1, at byte offset 2, reads 4E51h.
    EXPECT_EQ(PeekWord(0xB800, 2), 0x4E51);
    bios::PokeWord(0xB800, 79 * 2, 0x1F41);
    EXPECT_EQ(machine::ScreenCells()[79].character, 'A');
    EXPECT_EQ(machine::ScreenCells()[79].attribute, 0x1F);
}

TEST(AdapterProfiles, WithoutColourMemoryB800ReadsFloatingBus) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kMono)));
    bios::PokeWord(0xB800, 0x0000, 0x1234);
    EXPECT_EQ(PeekWord(0xB800, 0x0000), 0xFFFF);
    EXPECT_EQ(machine::ScreenCells()[0].character, ' ');
}

TEST(AdapterProfiles, UnknownBiosFunctionsLeaveTheRegisters) {
    ASSERT_TRUE(pio_test::BootMachine(pio_test::BaseConfig(machine::Adapter::kVga)));
    for (uint16_t ax : {uint16_t{0x3000}, uint16_t{0x6F00}, uint16_t{0xBF03}, uint16_t{0xF000},
                        uint16_t{0xFF00}}) {
        // Distinct values in BX, CX and DX show up any change. The probe chain relies on this,
        // since it takes altered registers as a sign that a function exists.
        Registers r{ax, 0x1111, 0x2222, 0x3333, 0, 0, 0, false};
        bios::Int10(r);
        EXPECT_EQ(r.ax, ax);
        EXPECT_EQ(r.bx, 0x1111);
        EXPECT_EQ(r.cx, 0x2222);
        EXPECT_EQ(r.dx, 0x3333);
    }
    Registers mode = Call10(0x0F00);
    EXPECT_EQ(mode.ax, 0x5003);  // 80 columns, mode 3
}

}  // namespace
