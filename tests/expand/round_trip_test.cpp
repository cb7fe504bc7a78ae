// Round trips: the authoring encoder's output, in either container, expanded
// by the installer's decoder through ExpandToFile and ExpandToMemory, gives
// back the original bytes, including the copy engine's way of taking the
// output one buffer-load at a time with a skip.
#include <random>

#include "../../tools/cvpack/container_writer.h"
#include "expand_fixture.h"

namespace expand_test {
namespace {

// A fixed seed gives the same bytes on every run, so a failing sample can be repeated. Each byte
// is the low eight bits of one 32-bit draw.
Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(random());
    }
    return out;
}

// The generator is seeded the same on each call, so a shorter text is a prefix of a longer one.
// About one separator in eleven is a full stop with CR LF, and the cut to exactly n bytes may fall
// inside a word.
Bytes EnglishText(size_t n) {
    static const char* const kWords[] = {
        "the",     "installer", "copies", "files",  "from",   "each",   "disk",  "into",
        "a",       "directory", "of",     "your",   "choice", "and",    "then",  "asks",
        "for",     "next",      "one",    "while",  "setup",  "reads",  "its",   "script",
        "screens", "menus",     "lists",  "help",   "pages",  "appear", "as",    "written",
        "product", "version",   "memory", "space",  "enough", "press",  "ENTER", "continue",
        "or",      "ESC",       "to",     "cancel", "drive",  "path",   "name",  "is",
    };
    std::mt19937 random(7);
    std::string text;
    while (text.size() < n) {
        text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
        text += (random() % 11 == 0) ? ".\r\n" : " ";
    }
    text.resize(n);
    return Text(text);
}

// Lower-case letters only. The i / 13 term moves the sequence on by one letter every 13 bytes, so
// it repeats after 169 bytes and not after 26: byte 13 is 'a' + (91 + 1) % 26, which is 'o'.
Bytes Pattern(size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>('a' + (i * 7 + i / 13) % 26);
    }
    return out;
}

class RoundTrip : public ExpandMachine {
  protected:
    void SetUp() override {
        MachineOptions options;
        options.memoryBudget = 1 << 20;
        BootWith(options);
    }

    // Both handles are closed before the host reads OUT.BIN. Each call creates the same output
    // name again, so a short sample after a long one also needs the old contents gone.
    Bytes ThroughFile(const Bytes& packed, int32_t* result) {
        int in = OpenBytes("IN.PAK", packed);
        int out = CreateOutput("C:\\OUT.BIN");
        *result = ExpandToFile(in, out, -1, 0, 0);
        EXPECT_EQ(dos::DosClose(in), 0);
        EXPECT_EQ(dos::DosClose(out), 0);
        return ReadHost(Host("OUT.BIN"));
    }

    // The buffer is one byte larger than the size expected, so an expansion that runs too long
    // returns size + 1 and fails the comparison instead of being cut to the right length.
    Bytes ThroughMemory(const Bytes& packed, size_t size, int32_t* result) {
        int in = OpenBytes("IN.PAK", packed);
        Bytes buffer(size + 1, 0xCC);
        *result = ExpandToMemory(in, buffer.data(), static_cast<int32_t>(size + 1), 0, 0);
        EXPECT_EQ(dos::DosClose(in), 0);
        // A negative result becomes an empty buffer, never a huge size_t.
        buffer.resize(*result >= 0 ? static_cast<size_t>(*result) : 0);
        return buffer;
    }
};

struct Sample {
    const char* name;
    Bytes data;
};

// The sizes sit around the window: 4,078 is 4,096 less the longest reference of 18, 4,096 bytes
// fill the ring exactly once, and byte 4,097 overwrites the first one. The longer samples wrap it
// many times.
std::vector<Sample> Samples() {
    Bytes zerosThenText = Concat(Bytes(40, 0x00), Text("zeros first"));
    return {
        {"empty", {}},
        {"one byte", Text("x")},
        {"4077 bytes", Pattern(4077)},
        {"4078 bytes", Pattern(4078)},
        {"4096 bytes", Pattern(4096)},
        {"4097 bytes", Pattern(4097)},
        {"spaces only", Bytes(20000, 0x20)},
        {"spaces then text", Concat(Bytes(5000, 0x20), EnglishText(3000))},
        {"zeros first", zerosThenText},
        {"one repeated byte", Bytes(70000, 0xE5)},
        {"random", RandomBytes(100000, 1)},
        {"large text", EnglishText(300000)},
        {"mixed", Concat(Concat(RandomBytes(5000, 2), Bytes(9000, 0)), EnglishText(50000))},
    };
}

// The empty sample takes only the file path. The default KWAJ options cover a header without the
// stated length and extension.
TEST_F(RoundTrip, BothContainersGiveTheBytesBack) {
    for (const Sample& s : Samples()) {
        cvpack::KwajOptions kwaj;
        kwaj.length = true;
        kwaj.extension = "TXT";
        const std::pair<const char*, Bytes> packings[] = {
            {"SZ", cvpack::PackSz(s.data.data(), s.data.size())},
            {"KWAJ", cvpack::PackKwaj(s.data.data(), s.data.size(), kwaj)},
            {"KWAJ without fields", cvpack::PackKwaj(s.data.data(), s.data.size(), {})},
        };
        for (const auto& [kind, packed] : packings) {
            int32_t result = 0;
            Bytes out = ThroughFile(packed, &result);
            EXPECT_EQ(result, static_cast<int32_t>(s.data.size())) << s.name << " " << kind;
            EXPECT_TRUE(out == s.data) << s.name << " " << kind << " (file): " << Hex(out);
            if (!s.data.empty()) {
                out = ThroughMemory(packed, s.data.size(), &result);
                EXPECT_EQ(result, static_cast<int32_t>(s.data.size())) << s.name << " " << kind;
                EXPECT_TRUE(out == s.data) << s.name << " " << kind << " (memory)";
            }
        }
    }
}

// The limits follow from the coding. A longest reference costs 17 bits with its flag and gives 18
// bytes, so the best ratio is 17 / 144, about 0.118. A literal costs 9 bits for 8, a ratio of
// 1.125. Each limit for these extremes leaves a little room for the ends of the data.
TEST_F(RoundTrip, CompressesWhatItShould) {
    struct Case {
        const char* name;
        Bytes data;
        double atMost;  // packed data / original
    };
    const Case cases[] = {
        {"large text", EnglishText(300000), 0.55},
        {"spaces served by the initial window", Bytes(18 * 1000, 0x20), 0.13},
        {"one repeated byte", Bytes(70000, 0xE5), 0.13},
        {"random data grows by at most an eighth", RandomBytes(100000, 3), 1.126},
    };
    for (const Case& c : cases) {
        // The bare coded stream is measured, so no container header counts in the ratio.
        Bytes coded = cvpack::LzssEncode(c.data.data(), c.data.size());
        double ratio = static_cast<double>(coded.size()) / static_cast<double>(c.data.size());
        EXPECT_LE(ratio, c.atMost) << c.name << ": " << coded.size() << " of " << c.data.size();
    }
    // A file of 18 spaces is one reference into the initial window.
    Bytes spaces(18, 0x20);
    // One flag byte and one two-byte reference.
    EXPECT_EQ(cvpack::LzssEncode(spaces.data(), spaces.size()).size(), 3u);
}

TEST_F(RoundTrip, OneBufferLoadAtATimeWithASkip) {
    // As the copy engine does on one shared floppy drive: decode from the
    // start each time, skip what is already out, take a buffer-load.
    Bytes data = Concat(EnglishText(150000), RandomBytes(20000, 4));
    Bytes packed = cvpack::PackSz(data.data(), data.size());
    int in = OpenBytes("IN.PAK", packed);
    ASSERT_EQ(OpenPacked(in), 2);
    // Taken after OpenPacked, which leaves the handle at the coded data; every later pass seeks
    // back to this offset.
    long dataStart = dos::DosTell(in);
    const uint32_t kLoad = 61440;
    Bytes joined;
    Bytes buffer(kLoad);
    for (;;) {
        // References need the window built up by all earlier output, so each pass decodes from the
        // start again. The 170,000 bytes come as loads of 61,440, 61,440 and 47,120, the last with
        // a skip of 122,880.
        ASSERT_GE(dos::DosSeek(in, dataStart, dos::kSeekSet), 0);
        int32_t got =
            ExpandToMemory(in, buffer.data(), kLoad, static_cast<uint32_t>(joined.size()), 1);
        ASSERT_GE(got, 0);
        joined.insert(joined.end(), buffer.begin(), buffer.begin() + got);
        // A short load marks the end. Were the data an exact multiple of kLoad, one more pass
        // returning 0 would end the loop.
        if (static_cast<uint32_t>(got) < kLoad) {
            break;
        }
    }
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_TRUE(joined == data) << joined.size() << " of " << data.size();
}

TEST_F(RoundTrip, RandomStreamsDecodeIdenticallyThroughFileAndMemory) {
    // Any bytes decode to something; both kinds of run agree on what.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Bytes stream = RandomBytes(1 + seed * 397, seed);
        // The eight magic bytes and a four-byte length make up the 12-byte header.
        Bytes packed =
            Concat(Bytes(cvpack::kSzMagicBytes, cvpack::kSzMagicBytes + 8), Bytes(4, 0xFF));
        packed = Concat(packed, stream);  // length 0xFFFFFFFF: none stated
        int32_t fileResult = 0;
        Bytes viaFile = ThroughFile(packed, &fileResult);
        ASSERT_GE(fileResult, 0) << "seed " << seed;
        int32_t memoryResult = 0;
        // The 100 spare bytes let the stream's end, not the buffer's, stop the memory run, so
        // extra output would show as a different result.
        Bytes viaMemory = ThroughMemory(packed, viaFile.size() + 100, &memoryResult);
        EXPECT_EQ(memoryResult, fileResult) << "seed " << seed;
        EXPECT_TRUE(viaMemory == viaFile) << "seed " << seed;
    }
}

}  // namespace
}  // namespace expand_test
