// ExpandToFile and the length a header states: a stream that goes on past
// it stops one byte later with -12, without decoding (or writing) the rest;
// a container stating no length runs to the stream's end.
#include "expand_fixture.h"

namespace expand_test {
namespace {

Bytes SzWithLength(uint32_t length) {
    return B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1, static_cast<int>(length & 0xFF),
              static_cast<int>((length >> 8) & 0xFF), static_cast<int>((length >> 16) & 0xFF),
              static_cast<int>(length >> 24)});
}

// groups flag bytes of 0x00 each followed by eight references to 18 spaces
// of the start window: 17 bytes of stream give 144 bytes of output.
Bytes SpacesStream(size_t groups) {
    Bytes stream;
    for (size_t g = 0; g < groups; ++g) {
        stream.push_back(0x00);
        for (int k = 0; k < 8; ++k) {
            stream.push_back(0x00);
            stream.push_back(0x0F);
        }
    }
    return stream;
}

class StatedLength : public ExpandMachine {
  protected:
    void SetUp() override {
        MachineOptions options;
        options.memoryBudget = 1 << 20;
        options.freeOnD = 200000;  // far less than the whole stream would write
        BootWith(options);
    }
};

TEST_F(StatedLength, StreamPastTheStatedLengthStopsThere) {
    // 60,000 groups: 1 MB of stream that would expand to 8.6 MB.
    const size_t kGroups = 60000;
    struct Case {
        const char* name;
        Bytes header;
        int32_t result;
    };
    const Case cases[] = {
        {"SZ stating 10 bytes", SzWithLength(10), -12},
        {"KWAJ stating 10 bytes",
         B({0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1, 2, 0, 18, 0, 1, 0, 10, 0, 0, 0}), -12},
    };
    for (const Case& c : cases) {
        int in = OpenBytes("IN.PAK", Concat(c.header, SpacesStream(kGroups)));
        int out = CreateOutput("D:\\OUT.BIN");
        ASSERT_EQ(dos::DosWrite(out, "PRIOR", 5), 5);
        EXPECT_EQ(ExpandToFile(in, out, -1, 0, 0), c.result) << c.name;
        // Decoding ended within the first load of input, not at its end.
        EXPECT_LT(dos::DosTell(in), 70000) << c.name;
        EXPECT_EQ(dos::DosFileLength(out), 5) << c.name;
        EXPECT_EQ(dos::DosTell(out), 5) << c.name;
        EXPECT_EQ(dos::DosClose(in), 0);
        EXPECT_EQ(dos::DosClose(out), 0);
        EXPECT_EQ(ReadHost(dDir + "/OUT.BIN"), Text("PRIOR")) << c.name;
    }
}

TEST_F(StatedLength, ExactAndShortStreamsAreJudgedAsBefore) {
    struct Case {
        const char* name;
        uint32_t stated;
        size_t groups;
        int32_t result;
    };
    const Case cases[] = {
        {"exactly the stated length", 144 * 300, 300, 144 * 300},
        {"one byte short", 144 * 300 + 1, 300, -12},
        {"one byte over", 144 * 300 - 1, 300, -12},
        {"nothing stated in the stream", 0, 0, 0},
    };
    for (const Case& c : cases) {
        int in = OpenBytes("IN.PAK", Concat(SzWithLength(c.stated), SpacesStream(c.groups)));
        int out = CreateOutput("C:\\OUT.BIN");
        EXPECT_EQ(ExpandToFile(in, out, -1, 0, 0), c.result) << c.name;
        EXPECT_EQ(dos::DosClose(in), 0);
        EXPECT_EQ(dos::DosClose(out), 0);
        Bytes expected = c.result >= 0 ? Bytes(static_cast<size_t>(c.result), 0x20) : Bytes();
        EXPECT_EQ(ReadHost(Host("OUT.BIN")), expected) << c.name;
    }
}

TEST_F(StatedLength, NoStatedLengthRunsToTheStreamsEnd) {
    // A KWAJ header without the length field: the whole stream is written.
    const size_t kGroups = 1000;
    int in = OpenBytes(
        "IN.PAK", Concat(B({0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1, 2, 0, 14, 0, 0, 0}),
                         SpacesStream(kGroups)));
    int out = CreateOutput("C:\\OUT.BIN");
    EXPECT_EQ(ExpandToFile(in, out, -1, 0, 0), static_cast<int32_t>(kGroups * 144));
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_EQ(dos::DosClose(out), 0);
    EXPECT_EQ(ReadHost(Host("OUT.BIN")), Bytes(kGroups * 144, 0x20));
}

}  // namespace
}  // namespace expand_test
