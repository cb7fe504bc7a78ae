// What cvpack packs expands to the same bytes in any expander that follows
// the format: the tests' own expander, whose unwritten window positions
// start as spaces in one run and as 0xA5 in another, gives back the
// original of every file of the corpus, in both containers. A stream that
// read those positions before writing them would differ in one of the runs.
#include <random>

#include "../../tools/cvpack/container_writer.h"
#include "expand_fixture.h"
#include "reference_decoder.h"

namespace expand_test {
namespace {

constexpr uint8_t kTailFills[] = {0x20, 0xA5};

Bytes RandomData(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(random());
    }
    return out;
}

// The shape of a small executable: a header mostly of zeros, code with
// repeated opcodes, a table of small counters, a run of zeros.
Bytes SmallExecutable() {
    Bytes out = B({0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00});
    out.resize(512, 0x00);
    std::mt19937 random(11);
    static const uint8_t kOps[] = {0x55, 0x8B, 0xEC, 0x83, 0xC4, 0x5D, 0xC3, 0x50, 0xE8, 0x89};
    for (int i = 0; i < 3000; ++i) {
        out.push_back(kOps[random() % 10]);
    }
    for (uint16_t i = 0; i < 800; ++i) {
        out.push_back(static_cast<uint8_t>(i));
        out.push_back(static_cast<uint8_t>(i >> 8));
    }
    out.resize(out.size() + 700, 0x00);
    return out;
}

Bytes AllByteValues() {
    Bytes out;
    for (int round = 0; round < 20; ++round) {
        for (int v = 0; v < 256; ++v) {
            out.push_back(static_cast<uint8_t>(round % 2 ? 255 - v : v));
        }
    }
    return out;
}

Bytes ManualText(size_t n) {
    std::string text;
    for (int i = 0; text.size() < n; ++i) {
        text += "Chapter " + std::to_string(i % 9) +
                ": setup copies the files of the product to the directory you choose.\r\n";
    }
    text.resize(n);
    return Text(text);
}

// Packs data in both containers and expands each with the reference
// expander under each tail fill. Returns a description of the first
// difference, or "".
std::string ExpandsBackEverywhere(const Bytes& data) {
    cvpack::KwajOptions kwaj;
    kwaj.length = true;
    kwaj.name = "FILE";
    kwaj.extension = "BIN";
    const std::pair<const char*, Bytes> packings[] = {
        {"SZ", cvpack::PackSz(data.data(), data.size())},
        {"KWAJ", cvpack::PackKwaj(data.data(), data.size(), kwaj)},
    };
    for (const auto& [kind, packed] : packings) {
        for (uint8_t fill : kTailFills) {
            Bytes back;
            if (!reference_lzss::DecodeContainer(packed, fill, &back)) {
                return std::string(kind) + ": not a container";
            }
            if (back != data) {
                return std::string(kind) + " with the tail filled with " + std::to_string(fill) +
                       ": " + Hex(back, 24);
            }
        }
    }
    return "";
}

TEST(ReferenceExpander, ExpandsEveryFileOfTheCorpus) {
    const std::pair<const char*, Bytes> corpus[] = {
        {"empty", {}},
        {"runs of 0xFF", Concat(Bytes(5000, 0xFF), Concat(Text("x"), Bytes(300, 0xFF)))},
        {"text", ManualText(60000)},
        {"spaces then zeros", Concat(Bytes(100, 0x20), Bytes(100, 0x00))},
        {"a small executable", SmallExecutable()},
        {"random data", RandomData(50000, 5)},
        {"all byte values", AllByteValues()},
        {"zeros after a wrapped window", Concat(RandomData(4100, 6), Bytes(2000, 0x00))},
    };
    for (const auto& [name, data] : corpus) {
        EXPECT_EQ(ExpandsBackEverywhere(data), "") << name;
    }
}

TEST(ReferenceExpander, ExpandsZerosOfEveryLengthUpTo5000) {
    for (size_t n = 1; n <= 5000; ++n) {
        std::string difference = ExpandsBackEverywhere(Bytes(n, 0x00));
        if (!difference.empty()) {
            ADD_FAILURE() << n << " zeros: " << difference;
            break;
        }
    }
}

TEST(ReferenceExpander, SixZerosNeverReadTheUnwrittenPositions) {
    // The stream 00 FA F3 copies six bytes from 0xFFA..0xFFF before anything
    // was written there: the reference expander shows what such a stream
    // gives in an expander that starts them as spaces.
    EXPECT_EQ(reference_lzss::Decode(B({0x00, 0xFA, 0xF3}).data(), 3, 0x20), Bytes(6, 0x20));
    Bytes zeros(6, 0x00);
    Bytes coded = cvpack::LzssEncode(zeros.data(), zeros.size());
    EXPECT_NE(coded, B({0x00, 0xFA, 0xF3}));
    for (uint8_t fill : kTailFills) {
        EXPECT_EQ(reference_lzss::Decode(coded.data(), coded.size(), fill), zeros) << Hex(coded);
    }
}

TEST(ReferenceExpander, StartWindowSpacesStayUsable) {
    // Spaces at the start are still served by the start window: 18 spaces
    // are one reference, 36 are two.
    Bytes spaces(36, 0x20);
    Bytes coded = cvpack::LzssEncode(spaces.data(), spaces.size());
    EXPECT_EQ(coded.size(), 5u) << Hex(coded);
    EXPECT_EQ(ExpandsBackEverywhere(spaces), "");
}

}  // namespace
}  // namespace expand_test

namespace expand_test {
namespace {

// The installer's decoder and the reference expander agree on any bytes
// (the installer starts its unwritten positions as zeros): through a file
// and through memory, with a skip, and with the smallest work buffer, whose
// 512-byte output part and 1,024-byte input part end inside many groups and
// references.
class DecoderAgrees : public ExpandMachine, public ::testing::WithParamInterface<size_t> {
  protected:
    void SetUp() override {
        MachineOptions options;
        options.memoryBudget = GetParam();
        BootWith(options);
    }
};

Bytes Stream(size_t n, uint32_t seed) {
    // Random groups with a bias towards all-literal and all-reference flag
    // bytes and towards references a short distance back, so that both fast
    // cases and the overlapping and wrapping references all occur.
    std::mt19937 random(seed);
    Bytes out;
    unsigned r = 0xFEE;  // the window position the next byte is written at
    while (out.size() < n) {
        uint32_t kind = static_cast<uint32_t>(random() % 4);
        uint8_t flags = static_cast<uint8_t>(kind == 0 ? 0xFF : kind == 1 ? 0x00 : random());
        out.push_back(flags);
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (flags & (1u << bit)) {
                out.push_back(static_cast<uint8_t>(random()));
                r = (r + 1) & 0xFFF;
                continue;
            }
            uint32_t distance =
                static_cast<uint32_t>(random() % 2 ? 1 + random() % 20 : random() % 4096);
            uint32_t length = static_cast<uint32_t>(random() % 16);
            uint32_t position = (r - distance) & 0xFFF;
            out.push_back(static_cast<uint8_t>(position));
            out.push_back(static_cast<uint8_t>(((position >> 4) & 0xF0) | length));
            r = (r + length + 3) & 0xFFF;
        }
    }
    out.resize(n);
    return out;
}

TEST_P(DecoderAgrees, WithTheReferenceOnAnyStream) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Bytes stream = Stream(seed * 3001 + seed % 5, seed);
        Bytes expected = reference_lzss::Decode(stream.data(), stream.size(), 0x00);
        Bytes file = Concat(B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1, 0xFF, 0xFF, 0xFF,
                               0xFF}),  // no length stated
                            stream);
        int in = OpenBytes("IN.PAK", file);
        int out = CreateOutput("C:\\OUT.BIN");
        EXPECT_EQ(ExpandToFile(in, out, -1, 0, 0), static_cast<int32_t>(expected.size()));
        EXPECT_EQ(dos::DosClose(out), 0);
        EXPECT_TRUE(ReadHost(Host("OUT.BIN")) == expected) << "seed " << seed;
        for (uint32_t skip : {0u, 1u, 777u}) {
            for (int32_t size : {1, 500, 513, 100000}) {
                EXPECT_EQ(dos::DosSeek(in, 0, dos::kSeekSet), 0);
                Bytes buffer(static_cast<size_t>(size));
                int32_t got = ExpandToMemory(in, buffer.data(), size, skip, 0);
                size_t want = expected.size() > skip
                                  ? std::min(expected.size() - skip, static_cast<size_t>(size))
                                  : 0;
                ASSERT_EQ(got, static_cast<int32_t>(want)) << seed << " " << skip << " " << size;
                EXPECT_TRUE(got == 0 || std::equal(buffer.begin(), buffer.begin() + got,
                                                   expected.begin() + static_cast<long>(skip)))
                    << "seed " << seed << " skip " << skip << " size " << size;
            }
        }
        EXPECT_EQ(dos::DosClose(in), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(WorkBuffers, DecoderAgrees,
                         ::testing::Values(size_t{1} << 20,
                                           size_t{kLzssWindowAlloc + kWorkBufferLeastSize}),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             return param.index == 0 ? std::string("Largest")
                                                     : std::string("Smallest");
                         });

}  // namespace
}  // namespace expand_test
