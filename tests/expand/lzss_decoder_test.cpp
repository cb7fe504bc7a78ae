// The LZSS decoder on raw streams: literals, references, the initial
// window, streams that end anywhere, the skip and the limit of memory runs,
// buffer sizing, write failures and memory shortage.
#include <algorithm>
#include <cstring>

#include "expand_fixture.h"

namespace expand_test {
namespace {

class Decoder : public ExpandMachine {
  protected:
    // Decodes a raw stream into C:\OUT.BIN through a file run.
    int32_t DecodeFile(const Bytes& stream, uint32_t skip, Bytes* output) {
        int in = OpenBytes("IN.BIN", stream);
        int out = CreateOutput("C:\\OUT.BIN");
        int32_t result = DecodeToFile(in, out, skip);
        EXPECT_EQ(dos::DosClose(in), 0);
        EXPECT_EQ(dos::DosClose(out), 0);
        *output = ReadHost(Host("OUT.BIN"));
        return result;
    }

    // Decodes a raw stream into a buffer of size bytes followed by guards.
    int32_t DecodeMemory(const Bytes& stream, int32_t size, uint32_t skip, Bytes* stored) {
        int in = OpenBytes("IN.BIN", stream);
        size_t room = size > 0 ? static_cast<size_t>(size) : 0;
        Bytes buffer(room + 64, 0xCC);
        int32_t result = DecodeToMemory(in, buffer.data(), size, skip);
        EXPECT_EQ(dos::DosClose(in), 0);
        for (size_t i = room; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], 0xCC) << "guard byte " << i - room << " overwritten";
        }
        stored->assign(buffer.begin(), buffer.begin() + static_cast<long>(room));
        return result;
    }
};

Bytes Spaces(size_t n) {
    return Bytes(n, 0x20);
}

// A stream of 20 literals "ABCDEFGHIJKLMNOPQRST" (or fewer).
Bytes LiteralStream(size_t count) {
    Bytes stream;
    for (size_t i = 0; i < count; ++i) {
        if (i % 8 == 0) {
            size_t left = count - i;
            stream.push_back(static_cast<uint8_t>(left >= 8 ? 0xFF : (1u << left) - 1));
        }
        stream.push_back(static_cast<uint8_t>('A' + i));
    }
    return stream;
}

TEST_F(Decoder, StreamsDecodeToTheirBytes) {
    struct Case {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    const Case cases[] = {
        {"empty stream", {}, {}},
        {"one literal", B({0x01, 0x41}), Text("A")},
        // The reference at 0xFEE reads the A just written and overlaps its
        // own output.
        {"literal then overlapping reference", B({0x01, 0x41, 0xEE, 0xF0}), Text("AAAA")},
        {"18 spaces from the initial window", B({0x00, 0x00, 0x0F}), Spaces(18)},
        {"three spaces at position 0xFED", B({0x00, 0xED, 0xF0}), Spaces(3)},
        {"ends right after a flag byte", B({0x01}), {}},
        {"ends after a full group's flag byte", Concat(LiteralStream(8), B({0xFF})),
         Text("ABCDEFGH")},
        {"ends between the two bytes of a reference", B({0x00, 0x00}), {}},
        {"literals then half a reference", B({0x03, 0x41, 0x42, 0x07}), Text("AB")},
        {"nine items across two flag bytes", LiteralStream(9), Text("ABCDEFGHI")},
        // The last 18 positions start as zeros: 0xFF0 onwards is read before
        // anything is written there, then the ring wraps to the spaces at 0.
        {"unwritten tail positions read as zeros", B({0x00, 0xF0, 0xFF}),
         Concat(Bytes(16, 0x00), Spaces(2))},
        {"reference at 0xFEE before any write", B({0x00, 0xEE, 0xF0}), Bytes(3, 0x00)},
    };
    for (const Case& c : cases) {
        Bytes output;
        EXPECT_EQ(DecodeFile(c.stream, 0, &output), static_cast<int32_t>(c.expected.size()))
            << c.name;
        EXPECT_EQ(output, c.expected) << c.name << ": got " << Hex(output);
        Bytes stored;
        if (!c.expected.empty()) {
            int32_t size = static_cast<int32_t>(c.expected.size());
            EXPECT_EQ(DecodeMemory(c.stream, size, 0, &stored), size) << c.name;
            EXPECT_EQ(stored, c.expected) << c.name << " (memory)";
        }
    }
}

TEST_F(Decoder, FileRunDropsTheSkippedBytes) {
    struct Case {
        uint32_t skip;
        int32_t result;
        const char* expected;
    };
    const Case cases[] = {
        {0, 20, "ABCDEFGHIJKLMNOPQRST"},
        {5, 15, "FGHIJKLMNOPQRST"},
        {19, 1, "T"},
        {20, 0, ""},
        // A skip beyond the stream delivers nothing: 0, not a negative count.
        {25, 0, ""},
    };
    for (const Case& c : cases) {
        Bytes output;
        EXPECT_EQ(DecodeFile(LiteralStream(20), c.skip, &output), c.result) << "skip " << c.skip;
        EXPECT_EQ(output, Text(c.expected)) << "skip " << c.skip;
    }
}

TEST_F(Decoder, MemoryRunStoresSizeBytesAfterTheSkip) {
    struct Case {
        const char* name;
        size_t streamBytes;
        int32_t size;
        uint32_t skip;
        int32_t result;
        const char* expected;
    };
    const Case cases[] = {
        // The 16th byte triggers the flush that reaches the limit of 15.
        {"size 10 skip 5 over 20 bytes", 20, 10, 5, 10, "FGHIJKLMNO"},
        {"size 10 skip 5 over exactly 15 bytes", 15, 10, 5, 10, "FGHIJKLMNO"},
        {"stream shorter than size and skip", 12, 10, 5, 7, "FGHIJKL"},
        {"skip past the stream", 12, 10, 15, 0, ""},
        {"whole stream", 20, 20, 0, 20, "ABCDEFGHIJKLMNOPQRST"},
        {"one byte", 20, 1, 19, 1, "T"},
        // size plus skip beyond 32 bits: the limit must not wrap round.
        {"huge skip", 20, 0x7FFFFFFF, 0xFFFFFFF0u, 0, ""},
    };
    for (const Case& c : cases) {
        int32_t room = c.size > 64 ? 64 : c.size;
        int in = OpenBytes("IN.BIN", LiteralStream(c.streamBytes));
        Bytes buffer(static_cast<size_t>(room) + 16, 0xCC);
        int32_t result = DecodeToMemory(in, buffer.data(), c.size, c.skip);
        EXPECT_EQ(dos::DosClose(in), 0);
        EXPECT_EQ(result, c.result) << c.name;
        size_t n = std::strlen(c.expected);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(n)), Text(c.expected))
            << c.name;
        for (size_t i = n; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], 0xCC) << c.name << ": byte " << i << " written";
        }
    }
}

TEST_F(Decoder, MemoryRunRefusesSizesBelowOne) {
    for (int32_t size : {0, -2, -100}) {
        Bytes stored;
        EXPECT_EQ(DecodeMemory(LiteralStream(20), size, 0, &stored), -15) << "size " << size;
    }
}

TEST_F(Decoder, OutputPartIsAThirdInWholeBlocks) {
    struct Case {
        uint32_t work;
        uint32_t output;
    };
    const Case cases[] = {
        {65024, 42 * 512}, {1536, 512}, {2048, 512}, {64512, 42 * 512}, {3072, 1024}};
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeOutputPartSize(c.work), c.output) << "work buffer " << c.work;
    }
}

TEST_F(Decoder, ReadFailureBeforeTheEndFailsTheRun) {
    Bytes stream = LiteralStream(20);
    int in = OpenBytes("IN.BIN", stream);
    int out = CreateOutput("C:\\OUT.BIN");
    machine::InjectFault(machine::Fault::kRead, 'C', 1);
    EXPECT_EQ(DecodeToFile(in, out, 0), -15);
    machine::ClearFaults();
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_EQ(dos::DosClose(out), 0);
}

TEST_F(Decoder, WriteFailureIsReported) {
    Bytes stream = LiteralStream(20);
    int in = OpenBytes("IN.BIN", stream);
    int out = CreateOutput("C:\\OUT.BIN");
    machine::InjectFault(machine::Fault::kWrite, 'C', 1);
    EXPECT_EQ(DecodeToFile(in, out, 0), -7);
    machine::ClearFaults();
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_EQ(dos::DosClose(out), 0);
}

TEST_F(Decoder, ReleasesItsBuffersOnEveryOutcome) {
    size_t before = machine::MemoryInUse();
    Bytes output;
    DecodeFile(LiteralStream(20), 0, &output);
    EXPECT_EQ(machine::MemoryInUse(), before);
    Bytes stored;
    DecodeMemory(LiteralStream(20), 10, 5, &stored);
    EXPECT_EQ(machine::MemoryInUse(), before);
}

class DecoderShortOfMemory : public Decoder {
  protected:
    void SetUp() override {}
};

TEST_F(DecoderShortOfMemory, TooLittleMemoryIsMinus17) {
    // Room for the window but not for the smallest work buffer.
    MachineOptions options;
    options.memoryBudget = kLzssWindowAlloc + kWorkBufferLeastSize - 1;
    BootWith(options);
    Bytes output;
    EXPECT_EQ(DecodeFile(LiteralStream(20), 0, &output), -17);
    Bytes stored;
    EXPECT_EQ(DecodeMemory(LiteralStream(20), 10, 0, &stored), -17);
    EXPECT_EQ(machine::MemoryInUse(), 0u);
}

TEST_F(DecoderShortOfMemory, SettlesForASmallerWorkBuffer) {
    // The first sizes fail; a buffer of about 8 KB is granted and the run
    // still decodes a stream larger than its parts.
    MachineOptions options;
    options.memoryBudget = kLzssWindowAlloc + 8192 + 256;
    BootWith(options);
    Bytes stream;
    Bytes expected;
    for (int group = 0; group < 4000; ++group) {
        stream.push_back(0xFF);
        for (int i = 0; i < 8; ++i) {
            uint8_t v = static_cast<uint8_t>(group * 7 + i);
            stream.push_back(v);
            expected.push_back(v);
        }
    }
    Bytes output;
    EXPECT_EQ(DecodeFile(stream, 0, &output), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(output, expected);
    EXPECT_LT(machine::PeakMemory(), kLzssWindowAlloc + kWorkBufferFirstSize);
}

TEST_F(DecoderShortOfMemory, TheSmallestWorkBufferIsEnough) {
    MachineOptions options;
    options.memoryBudget = kLzssWindowAlloc + kWorkBufferLeastSize;
    BootWith(options);
    Bytes stream = Concat(B({0x01, 0x41, 0xEE, 0xF0}), Bytes(3000, 0x00));  // AAAA, then references
    Bytes output;
    int32_t result = DecodeFile(stream, 0, &output);
    EXPECT_GT(result, 4);
    EXPECT_EQ(output.size(), static_cast<size_t>(result));
    EXPECT_EQ(Bytes(output.begin(), output.begin() + 4), Text("AAAA"));
    EXPECT_EQ(machine::PeakMemory(), kLzssWindowAlloc + kWorkBufferLeastSize);
}

// The stop flag ends a run at once: a memory run that reaches its limit
// reads no further input, so the input handle is left after the load that
// held the last byte decoded. With the smallest work buffer (512-byte
// output part, 1,024-byte input part) the run stops when the byte after the
// output part that reaches the limit is produced: byte ceil(L / P) * P + 1
// of the stream, P being the output part or the limit L if smaller.
TEST_F(DecoderShortOfMemory, MemoryRunStopsReadingAtItsLimit) {
    MachineOptions options;
    options.memoryBudget = kLzssWindowAlloc + kWorkBufferLeastSize;
    BootWith(options);
    const size_t kLiterals = 20000;
    const Bytes stream = LiteralStream(kLiterals);
    struct Case {
        int32_t size;
        uint32_t skip;
    };
    const Case cases[] = {{10, 0},  {5, 5},       {512, 0},  {1, 512},    {513, 0},
                          {910, 0}, {1000, 1000}, {3000, 2}, {4096, 4096}};
    for (const Case& c : cases) {
        uint64_t limit = static_cast<uint64_t>(c.size) + c.skip;
        uint64_t part = std::min<uint64_t>(DecodeOutputPartSize(kWorkBufferLeastSize), limit);
        uint64_t stopByte = (limit + part - 1) / part * part;   // 0-based index of the byte
        uint64_t offset = stopByte / 8 * 9 + 1 + stopByte % 8;  // where it lies in the stream
        long expected =
            static_cast<long>(std::min<uint64_t>((offset / 1024 + 1) * 1024, stream.size()));
        ASSERT_LT(stopByte, kLiterals);
        int in = OpenBytes("IN.BIN", stream);
        Bytes buffer(static_cast<size_t>(c.size));
        EXPECT_EQ(DecodeToMemory(in, buffer.data(), c.size, c.skip), c.size);
        EXPECT_EQ(dos::DosTell(in), expected) << "size " << c.size << " skip " << c.skip;
        EXPECT_EQ(buffer[0], static_cast<uint8_t>('A' + c.skip)) << c.size << " " << c.skip;
        EXPECT_EQ(dos::DosClose(in), 0);
    }
}

}  // namespace
}  // namespace expand_test
