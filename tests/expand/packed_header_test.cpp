// The containers: recognising a header, its optional fields and every
// result code, where the handle is left, and what ExpandToFile and
// ExpandToMemory deliver or leave behind.
#include <cstring>

#include "expand_fixture.h"

namespace expand_test {
namespace {

// Both magics are eight bytes long, so a single first read of eight bytes is enough to tell the
// two containers apart. The lengths that follow from this recur below: an SZ header is 8 + 4 = 12
// bytes, a KWAJ header 8 + 6 = 14 bytes before its optional fields.
const Bytes kKwaj = B({0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1});
const Bytes kSz = B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1});

// Low byte first, whatever the byte order of the host: 0xBEEF becomes EF BE. Bits above the
// sixteenth are dropped, so a value over 65535 would be cut without notice.
Bytes Le16(unsigned v) {
    return B({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF)});
}

// The low word goes first, so Le32(5) gives 05 00 00 00.
Bytes Le32(uint32_t v) {
    return Concat(Le16(v & 0xFFFF), Le16(v >> 16));
}

// A KWAJ header: magic, method, data offset, flags, then the fields.
Bytes KwajHeader(unsigned method, unsigned offset, unsigned flags, const Bytes& fields = {}) {
    // The offset is written as passed and not worked out from the fields. A caller adds 14 and the
    // field bytes itself, as in 18 for one 4-byte length, and can therefore also state gaps or cut
    // headers.
    return Concat(Concat(Concat(Concat(kKwaj, Le16(method)), Le16(offset)), Le16(flags)), fields);
}

// Twelve bytes in all, which is why an accepted SZ file leaves the handle at 12. Unlike KWAJ there
// is no method or offset to state.
Bytes SzHeader(uint32_t length) {
    return Concat(kSz, Le32(length));
}

// Five literals "HELLO".
const Bytes kHelloStream = B({0x1F, 'H', 'E', 'L', 'L', 'O'});

// Fixture for the header tests. They judge OpenPacked by three things together: the result code,
// the position of the handle, and the state seen through CurrentPackedHeader.
class Containers : public ExpandMachine {
  protected:
    // Writes the file, places the handle at start, calls OpenPacked and
    // reports the handle's position afterwards.
    int16_t Open(const Bytes& file, long start, long* position) {
        int in = OpenBytes("IN.PAK", file);
        // The seek also checks its own result, so that a wrong start cannot pass for a wrong
        // position later.
        EXPECT_EQ(dos::DosSeek(in, start, dos::kSeekSet), start);
        int16_t result = OpenPacked(in);
        *position = dos::DosTell(in);
        // The close must succeed after every outcome: OpenPacked leaves the handle open and owned
        // by the caller, even when it fails.
        EXPECT_EQ(dos::DosClose(in), 0);
        return result;
    }
};

// The rule behind the table: on success the result is the method number and the handle stands at
// the data; on failure the result is negative and the handle is back where the call found it,
// which need not be 0.
TEST_F(Containers, OpenPackedResultsAndPositions) {
    struct Case {
        const char* name;
        Bytes file;
        long start;
        // The method, 2 in the accepted cases, or a code: -1 not a container, -2 a method that is
        // not supported, -3 a header cut short or with an empty counted field, -4 a name or
        // extension too long, -18 a nearly complete SZ magic.
        int16_t result;
        long position;  // afterwards
    };
    // Offsets are chosen so that only the named defect is present. The cut data field states 26 =
    // 14 + 2 + 10 but holds 3 of its 10 bytes; the nine-letter name states 24 = 14 + 9 + 1 and is
    // complete, so its length alone causes the -4.
    const Case cases[] = {
        {"SZ header", Concat(SzHeader(5), kHelloStream), 0, 2, 12},
        {"SZ header with no data", SzHeader(0), 0, 2, 12},
        {"a look-alike magic sharing two letters",
         Concat(B({0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33}), Le32(5)), 0, -1, 0},
        {"seven bytes of the SZ magic",
         Concat(B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0x00}), Le32(5)), 0, -18, 0},
        {"six bytes of the SZ magic",
         Concat(B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x00, 0xD1}), Le32(5)), 0, -1, 0},
        // The whole magic and a cut length: a broken container, not a plain
        // file that would be installed with its header.
        {"SZ length cut off", Concat(kSz, B({1, 2, 3})), 0, -3, 0},
        {"SZ magic alone", kSz, 0, -3, 0},
        {"KWAJ magic alone", kKwaj, 0, -3, 0},
        {"fewer than 8 bytes", Text("SZ "), 0, -1, 0},
        {"empty file", {}, 0, -1, 0},
        {"plain text", Text("Hello, world, this is plain"), 0, -1, 0},
        {"KWAJ without fields", Concat(KwajHeader(2, 14, 0), kHelloStream), 0, 2, 14},
        {"KWAJ method 3", Concat(KwajHeader(3, 14, 0), kHelloStream), 0, -2, 0},
        {"KWAJ method 3 after a prefix",
         Concat(Text("XYZ"), Concat(KwajHeader(3, 17, 0), kHelloStream)), 3, -2, 3},
        {"KWAJ method 1", KwajHeader(1, 14, 0), 0, -2, 0},
        {"KWAJ header ends in the fixed part", Concat(kKwaj, B({2, 0, 14})), 0, -3, 0},
        {"KWAJ header ends in the length field", KwajHeader(2, 18, 0x0001, B({5, 0})), 0, -3, 0},
        {"KWAJ data field of length 0", KwajHeader(2, 16, 0x0004, Le16(0)), 0, -3, 0},
        {"KWAJ text field of length 0", KwajHeader(2, 16, 0x0020, Le16(0)), 0, -3, 0},
        {"KWAJ data field cut off", KwajHeader(2, 26, 0x0004, Concat(Le16(10), Text("abc"))), 0, -3,
         0},
        {"KWAJ name without terminator at end of file", KwajHeader(2, 20, 0x0008, Text("README")),
         0, -3, 0},
        {"KWAJ name of 9 characters", KwajHeader(2, 24, 0x0008, Concat(Text("ABCDEFGHI"), B({0}))),
         0, -4, 0},
        {"KWAJ extension of 4 letters",
         KwajHeader(2, 26, 0x0018,
                    Concat(Text("README"), Concat(B({0}), Concat(Text("TEXT"), B({0}))))),
         0, -4, 0},
        {"KWAJ 14 bytes, no data", KwajHeader(2, 14, 0), 0, 2, 14},
        // The data offset counts from the start of the file; bytes between
        // the fields and the data are skipped.
        {"KWAJ with a gap before the data",
         Concat(KwajHeader(2, 20, 0), Concat(Text("gapgap"), kHelloStream)), 0, 2, 20},
        // Deliberate: the offset is from the start of the file, not of the header.
        {"KWAJ after a prefix", Concat(Text("XYZ"), Concat(KwajHeader(2, 17, 0), kHelloStream)), 3,
         2, 17},
        // Flag bits without a field are ignored.
        {"KWAJ with unknown flag bits", Concat(KwajHeader(2, 14, 0xFFC0), kHelloStream), 0, 2, 14},
    };
    for (const Case& c : cases) {
        // No case expects -99, so a position that was not filled in shows up as a mismatch.
        long position = -99;
        EXPECT_EQ(Open(c.file, c.start, &position), c.result) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
        // A failed open must leave no header behind, neither the half-read one nor that of an
        // earlier case. The cases share one machine, so the rejected look-alike magic directly
        // after an accepted SZ file tests the second.
        if (c.result < 0) {
            EXPECT_EQ(CurrentPackedHeader()->method, -1) << c.name << ": header kept";
        }
    }
}

// Sets all six field flags at once. The fields carry no tags, so their order in the file has to
// follow the flag bits from the lowest up: length, 16-bit value, counted data, name, extension,
// counted text.
TEST_F(Containers, KwajOptionalFieldsAreStored) {
    Bytes fields = Concat(Le32(5), Le16(0xBEEF));
    fields = Concat(fields, Concat(Le16(3), Text("xyz")));
    fields = Concat(fields, Concat(Text("README"), B({0})));
    fields = Concat(fields, Concat(Text("TXT"), B({0})));
    fields = Concat(fields, Concat(Le16(4), Text("note")));
    // The fields take 4 + 2 + 5 + 7 + 4 + 6 = 28 bytes, so the data offset is 14 + 28 = 42. A
    // parser that misjudged the size of one field would misread those behind it.
    Bytes header = KwajHeader(2, static_cast<unsigned>(14 + fields.size()), 0x003F, fields);
    long position = 0;
    ASSERT_EQ(Open(Concat(header, kHelloStream), 0, &position), 2);
    EXPECT_EQ(position, static_cast<long>(header.size()));
    const PackedHeader* h = CurrentPackedHeader();
    EXPECT_EQ(h->method, 2);
    EXPECT_EQ(h->expandedLength, 5u);
    EXPECT_TRUE(h->valuePresent);
    EXPECT_EQ(h->value, 0xBEEF);
    // Stops the test on a wrong length, because the next line reads three bytes through the
    // pointer.
    ASSERT_EQ(h->dataLength, 3);
    // Data and text are counted fields that may hold any bytes, so they are compared by length;
    // name and extension end in a zero and are compared as C strings.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h->data), 3), "xyz");
    EXPECT_STREQ(h->name, "README");
    EXPECT_STREQ(h->extension, "TXT");
    EXPECT_STREQ(PackedStoredExtension(), "TXT");
    EXPECT_STREQ(PackedStoredName(), "README");
    ASSERT_EQ(h->textLength, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h->text), 4), "note");
    EXPECT_EQ(h->kind, kPackedKindKwaj);
    EXPECT_EQ(h->flags, 0x003F);
}

// Each of the two fields has its own flag and can appear without the other. An absent field and a
// stored empty one both read back as an empty string; only the flags tell them apart.
TEST_F(Containers, NameAndExtensionAreStored) {
    struct Case {
        const char* name;
        unsigned flags;
        Bytes fields;
        const char* storedName;
        const char* storedExtension;
    };
    const Case cases[] = {
        {"flags 0x0018, README and TXT", 0x0018,
         Concat(Concat(Text("README"), B({0})), Concat(Text("TXT"), B({0}))), "README", "TXT"},
        {"at their longest", 0x0018,
         Concat(Concat(Text("ABCDEFGH"), B({0})), Concat(Text("XYZ"), B({0}))), "ABCDEFGH", "XYZ"},
        {"the name alone", 0x0008, Concat(Text("SETUP"), B({0})), "SETUP", ""},
        {"the extension alone", 0x0010, Concat(Text("EXE"), B({0})), "", "EXE"},
        // A single space marks a file that had no extension.
        {"an extension of one space", 0x0010, Concat(Text(" "), B({0})), "", " "},
        {"empty name and extension", 0x0018, B({0, 0}), "", ""},
    };
    for (const Case& c : cases) {
        // The offset follows from the fields, for example 14 + 7 + 4 = 25 for README and TXT with
        // their terminators.
        unsigned offset = static_cast<unsigned>(14 + c.fields.size());
        long position = 0;
        ASSERT_EQ(
            Open(Concat(KwajHeader(2, offset, c.flags, c.fields), kHelloStream), 0, &position), 2)
            << c.name;
        EXPECT_EQ(position, static_cast<long>(offset)) << c.name;
        EXPECT_STREQ(PackedStoredName(), c.storedName) << c.name;
        EXPECT_STREQ(PackedStoredExtension(), c.storedExtension) << c.name;
        // None of these headers sets the length flag. The missing length needs a marker of its
        // own, since 0 is a length that a container can really state.
        EXPECT_EQ(CurrentPackedHeader()->expandedLength, kPackedNoLength) << c.name;
    }
}

TEST_F(Containers, FailedCallsOfTheMachineAndTheHandleLeftBehind) {
    struct Case {
        const char* name;
        machine::Fault fault;
        // Reads of this file run in the order magic, fixed part, length field, so 2 and 3 pick the
        // last two. The first seek is the one to the data offset.
        int nth;  // counted from the OpenPacked call
        int16_t result;
    };
    const Case cases[] = {
        // The second read is the 6-byte fixed part; the file goes on.
        {"a failed read in the fixed part", machine::Fault::kRead, 2, -5},
        {"a failed read in the length field", machine::Fault::kRead, 3, -5},
        {"the data offset cannot be reached", machine::Fault::kSeek, 1, -6},
    };
    // The file itself is sound: 14 header bytes and a 4-byte length give the offset 18. Any
    // failure must therefore come from the injected fault and not from the content.
    Bytes file = Concat(KwajHeader(2, 18, 0x0001, Le32(5)), kHelloStream);
    for (const Case& c : cases) {
        int in = OpenBytes("IN.PAK", file);
        ASSERT_EQ(dos::DosSeek(in, 0, dos::kSeekSet), 0);
        // Faults are cleared and set only after the file is opened and positioned, so that the
        // count starts at OpenPacked and the setup calls do not use it up.
        machine::ClearFaults();
        machine::InjectFault(c.fault, 'C', c.nth);
        EXPECT_EQ(OpenPacked(in), c.result) << c.name;
        // Cleared before the checks, so that no fault is left for the calls that follow or for the
        // next case.
        machine::ClearFaults();
        // Even when the seek to the data fails, the handle must be brought back to 0. By then the
        // reads had moved it to 18.
        EXPECT_EQ(dos::DosTell(in), 0) << c.name;
        EXPECT_EQ(CurrentPackedHeader()->method, -1) << c.name;
        EXPECT_EQ(CurrentPackedHeader()->expandedLength, kPackedNoLength) << c.name;
        EXPECT_EQ(dos::DosClose(in), 0);
    }
    // A handle that is not open has no position to read.
    EXPECT_EQ(OpenPacked(99), -6);
}

// A failed read is never "not a container", and a handle that could not be
// put back at its start is never handed back as a plain file.
TEST_F(Containers, FailedReadsAndSeeksBackAreNeverAPlainFile) {
    // Without the fault these files would give 2, -1, -3 or -2. With it, a failed read has to win
    // as -5 and a failed seek back as -6, because a caller who sees -1 may go on to copy the file
    // from its current position.
    struct Case {
        const char* name;
        Bytes file;
        machine::Fault fault;
        int nth;  // counted from the OpenPacked call
        int16_t result;
        long position;  // afterwards, -1: not asked
    };
    const Bytes sz = Concat(SzHeader(5), kHelloStream);
    const Bytes kwaj = Concat(KwajHeader(2, 14, 0), kHelloStream);
    const Bytes plain = Text("Hello, world, this is plain");
    // None of the seek cases gets as far as seeking to the data, so the first seek they make is
    // the one back to the start.
    const Case cases[] = {
        {"the magic's read of an SZ file fails", sz, machine::Fault::kRead, 1, -5, 0},
        {"the magic's read of a KWAJ file fails", kwaj, machine::Fault::kRead, 1, -5, 0},
        {"the magic's read of a plain file fails", plain, machine::Fault::kRead, 1, -5, 0},
        {"the SZ length's read fails", sz, machine::Fault::kRead, 2, -5, 0},
        {"the seek back of a plain file fails", plain, machine::Fault::kSeek, 1, -6, -1},
        {"the seek back of a short file fails", Text("SZ "), machine::Fault::kSeek, 1, -6, -1},
        {"the seek back after a cut SZ header fails", Concat(kSz, B({1})), machine::Fault::kSeek,
         1, -6, -1},
        {"the seek back after KWAJ method 3 fails", Concat(KwajHeader(3, 14, 0), kHelloStream),
         machine::Fault::kSeek, 1, -6, -1},
    };
    for (const Case& c : cases) {
        int in = OpenBytes("IN.PAK", c.file);
        ASSERT_EQ(dos::DosSeek(in, 0, dos::kSeekSet), 0);
        machine::ClearFaults();
        machine::InjectFault(c.fault, 'C', c.nth);
        EXPECT_EQ(OpenPacked(in), c.result) << c.name;
        machine::ClearFaults();
        // After a failed seek back the position is not part of the contract, so only the read
        // failures are held to 0.
        if (c.position >= 0) {
            EXPECT_EQ(dos::DosTell(in), c.position) << c.name;
        }
        EXPECT_EQ(CurrentPackedHeader()->method, -1) << c.name;
        EXPECT_EQ(dos::DosClose(in), 0);
    }
}

TEST_F(Containers, NameAndExtensionAtTheirLongest) {
    Bytes fields = Concat(Concat(Text("ABCDEFGH"), B({0})), Concat(Text("XYZ"), B({0})));
    long position = 0;
    // The offset is 14 + 9 + 4 = 27, which is also the end of the file: a header may be accepted
    // with no stream behind it. Eight letters and three letters are the limits; one more of either
    // gives -4 in the table above.
    ASSERT_EQ(Open(KwajHeader(2, 27, 0x0018, fields), 0, &position), 2);
    EXPECT_STREQ(PackedStoredName(), "ABCDEFGH");
    EXPECT_STREQ(PackedStoredExtension(), "XYZ");
}

TEST_F(Containers, ReleaseForgetsTheHeaderAndGivesItsBuffersBack) {
    Bytes fields = Concat(Concat(Le16(3), Text("xyz")), Concat(Text("TXT"), B({0})));
    long position = 0;
    // Taken before the open, so that the last check proves the release returned exactly what the
    // open had allocated.
    size_t before = machine::MemoryInUse();
    ASSERT_EQ(Open(KwajHeader(2, 23, 0x0015, Concat(Le32(9), fields)), 0, &position), 2);
    // Guards the test itself: if the open held no memory, the equality at the end would prove
    // nothing.
    EXPECT_GT(machine::MemoryInUse(), before);
    ReleasePacked();
    const PackedHeader* h = CurrentPackedHeader();
    // After a release the state is the same as when nothing was ever opened: no method, no length,
    // no pointers and empty strings.
    EXPECT_EQ(h->method, -1);
    EXPECT_EQ(h->expandedLength, 0xFFFFFFFFu);
    EXPECT_EQ(h->dataLength, 0);
    EXPECT_EQ(h->data, nullptr);
    EXPECT_STREQ(h->extension, "");
    EXPECT_EQ(machine::MemoryInUse(), before);
}

// A new boot forgets the header of the previous machine without freeing its
// buffers (they went with the old heap): the open after it once freed a
// block of the old machine.
TEST_F(Containers, NewBootForgetsTheHeaderOfTheOldMachine) {
    Bytes fields = Concat(Le16(3), Text("xyz"));
    long position = 0;
    ASSERT_EQ(Open(KwajHeader(2, 19, 0x0004, fields), 0, &position), 2);
    // The data buffer must really exist on the old machine, or the reboot would have no stale
    // pointer to forget.
    ASSERT_NE(CurrentPackedHeader()->data, nullptr);
    BootWith(MachineOptions{});
    EXPECT_EQ(CurrentPackedHeader()->data, nullptr);
    EXPECT_EQ(CurrentPackedHeader()->method, -1);
    // An open first drops the header held before it. This second one is the step that would touch
    // the old buffer if the boot had kept its pointer.
    ASSERT_EQ(Open(KwajHeader(2, 19, 0x0004, fields), 0, &position), 2);
    EXPECT_EQ(CurrentPackedHeader()->dataLength, 3);
}

TEST_F(Containers, InvalidInputHandleIsMinus5) {
    // A negative handle is refused with -5, while a handle number that is merely not open, 99
    // above, gives -6 because its position cannot be read.
    EXPECT_EQ(OpenPacked(-1), -5);
}

// The data field asks for 60000 bytes from a budget of 4096. The file is complete, with the offset
// 14 + 2 + 60000 = 60016, so memory is the only thing that can fail.
TEST_F(Containers, HeaderBufferOutOfMemoryIsMinus17) {
    MachineOptions options;
    options.memoryBudget = 4096;
    BootWith(options);
    Bytes fields = Concat(Le16(60000), Bytes(60000, 'x'));
    long position = 0;
    size_t before = machine::MemoryInUse();
    EXPECT_EQ(Open(Concat(KwajHeader(2, 60016, 0x0004, fields), kHelloStream), 0, &position), -17);
    EXPECT_EQ(position, 0);
    // The failed open must also give back anything it had allocated before it ran out.
    EXPECT_EQ(machine::MemoryInUse(), before);
}

// Fixture for expansion into a file. Its helper puts bytes in front of the output position, so
// each test can see whether a failed run left them as they were.
class ExpandFile : public ExpandMachine {
  protected:
    // Expands the file into C:\OUT.BIN, which holds prior bytes and is
    // positioned at its end; reports the output's length and position.
    int32_t Expand(const Bytes& file, const Bytes& prior, int32_t limit, int headerRead,
                   Bytes* output, long* length, long* position) {
        int in = OpenBytes("IN.PAK", file);
        int out = CreateOutput("C:\\OUT.BIN");
        if (!prior.empty()) {
            EXPECT_EQ(dos::DosWrite(out, prior.data(), static_cast<unsigned>(prior.size())),
                      static_cast<int>(prior.size()));
        }
        // With headerRead set, ExpandToFile relies on the header held from this call and on the
        // input standing at the data. Otherwise it starts at the beginning of the file and calls
        // for the header itself.
        if (headerRead) {
            EXPECT_EQ(OpenPacked(in), 2);
        }
        int32_t result = ExpandToFile(in, out, limit, 0, headerRead);
        *length = dos::DosFileLength(out);
        *position = dos::DosTell(out);
        // Length and position come from the open handle, the content from the host file after the
        // close, so the two views check each other.
        EXPECT_EQ(dos::DosClose(in), 0);
        EXPECT_EQ(dos::DosClose(out), 0);
        *output = ReadHost(Host("OUT.BIN"));
        return result;
    }
};

// A good run returns the number of expanded bytes and appends them. A failed one returns a
// negative code, and the output has its old length, content and position again, even if bytes had
// already been written.
TEST_F(ExpandFile, ResultsAndTheOutputLeftBehind) {
    const Bytes prior = Text("PRIOR");
    struct Case {
        const char* name;
        Bytes file;
        int32_t limit;
        int headerRead;
        int32_t result;
        Bytes appended;  // after the prior bytes
    };
    // The stated length has to match exactly in both directions: 6 stated with 5 delivered and 4
    // stated with 5 delivered both give -12. A KWAJ header without a length skips that check, so
    // an empty stream is then a valid result of 0.
    const Case cases[] = {
        {"SZ", Concat(SzHeader(5), kHelloStream), -1, 1, 5, Text("HELLO")},
        {"SZ, header read inside", Concat(SzHeader(5), kHelloStream), -1, 0, 5, Text("HELLO")},
        {"KWAJ without a length", Concat(KwajHeader(2, 14, 0), kHelloStream), -1, 1, 5,
         Text("HELLO")},
        {"KWAJ with the length", Concat(KwajHeader(2, 18, 1, Le32(5)), kHelloStream), -1, 1, 5,
         Text("HELLO")},
        {"KWAJ 14 bytes, no data", KwajHeader(2, 14, 0), -1, 1, 0, {}},
        {"SZ stating 0 bytes, no data", SzHeader(0), -1, 1, 0, {}},
        {"SZ stating 6, delivering 5", Concat(SzHeader(6), kHelloStream), -1, 1, -12, {}},
        {"KWAJ stating 4, delivering 5",
         Concat(KwajHeader(2, 18, 1, Le32(4)), kHelloStream),
         -1,
         1,
         -12,
         {}},
        // A header that promises data and a stream that delivers none is
        // damaged, not an empty file.
        {"SZ stating 5, stream with only a flag byte",
         Concat(SzHeader(5), B({0xFF})),
         -1,
         1,
         -12,
         {}},
        {"SZ stating 5, no data at all", SzHeader(5), -1, 1, -12, {}},
        {"KWAJ stating 5, no data at all", KwajHeader(2, 18, 1, Le32(5)), -1, 1, -12, {}},
        {"a size limit asked", Concat(SzHeader(5), kHelloStream), 3, 1, -15, {}},
        {"not a container, header read inside", Text("plain file"), -1, 0, -1, {}},
        {"method 3, header read inside", Concat(KwajHeader(3, 14, 0), kHelloStream), -1, 0, -2, {}},
    };
    for (const Case& c : cases) {
        Bytes output;
        long length = -1;
        long position = -1;
        EXPECT_EQ(Expand(c.file, prior, c.limit, c.headerRead, &output, &length, &position),
                  c.result)
            << c.name;
        // For a good case this is PRIORHELLO, 10 bytes, with the position at 10; for a failed one
        // PRIOR, with length and position 5.
        Bytes expected = Concat(prior, c.appended);
        EXPECT_EQ(output, expected) << c.name << ": got " << Hex(output);
        EXPECT_EQ(length, static_cast<long>(expected.size())) << c.name;
        EXPECT_EQ(position, static_cast<long>(expected.size())) << c.name;
    }
}

TEST_F(ExpandFile, LengthMismatchCutsTheOutputBack) {
    // 1000 bytes promised, 999 delivered: 999 literals.
    Bytes stream;
    for (int i = 0; i < 999; ++i) {
        // One flag byte precedes each group of eight items, and a set bit marks a literal. The 999
        // literals make 124 full groups and one of seven, whose last flag bit has no byte behind
        // it because the input ends there.
        if (i % 8 == 0) {
            stream.push_back(0xFF);
        }
        stream.push_back(static_cast<uint8_t>('a' + i % 26));
    }
    Bytes output;
    long length = -1;
    long position = -1;
    // One missing byte in a thousand is enough for -12, and all 999 delivered bytes have to go
    // again.
    EXPECT_EQ(
        Expand(Concat(SzHeader(1000), stream), Text("KEEP"), -1, 1, &output, &length, &position),
        -12);
    EXPECT_EQ(output, Text("KEEP"));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(position, 4);
}

// A bad input handle gives -5 and a bad output handle -7. Using one handle for both counts as a
// bad output, since reading and writing would move the same position.
TEST_F(ExpandFile, HandleChecks) {
    int in = OpenBytes("IN.PAK", Concat(SzHeader(5), kHelloStream));
    int out = CreateOutput("C:\\OUT.BIN");
    EXPECT_EQ(ExpandToFile(-1, out, -1, 0, 0), -5);
    EXPECT_EQ(ExpandToFile(in, -1, -1, 0, 0), -7);
    EXPECT_EQ(ExpandToFile(in, in, -1, 0, 0), -7);
    // None of the three refused calls may have moved the input.
    EXPECT_EQ(dos::DosTell(in), 0);
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_EQ(dos::DosClose(out), 0);
}

TEST_F(ExpandFile, OutputPositionUnreadableIsMinus8) {
    int in = OpenBytes("IN.PAK", Concat(SzHeader(5), kHelloStream));
    // The output's start position must be known before anything is written, because a failed run
    // has to return to it.
    EXPECT_EQ(ExpandToFile(in, 99, -1, 0, 0), -8);  // 99: no file open under it
    EXPECT_EQ(dos::DosTell(in), 0);
    EXPECT_EQ(dos::DosClose(in), 0);
}

TEST_F(ExpandFile, ReadFailureWhileDecodingLeavesTheOutputAsItWas) {
    // 100000 literals: the first load of the input part yields more than
    // one output part, so bytes are written before the second read fails.
    Bytes stream;
    for (int i = 0; i < 100000; ++i) {
        if (i % 8 == 0) {
            stream.push_back(0xFF);
        }
        // The shifted term changes the pattern every 512 bytes, so the data does not simply repeat
        // with the period of a byte.
        stream.push_back(static_cast<uint8_t>(i * 13 + (i >> 9)));
    }
    int in = OpenBytes("IN.PAK", Concat(SzHeader(100000), stream));
    int out = CreateOutput("C:\\OUT.BIN");
    ASSERT_EQ(dos::DosWrite(out, "PRIOR", 5), 5);
    ASSERT_EQ(OpenPacked(in), 2);
    // OpenPacked has already done its reads, so the count starts with the decoder's own loads: the
    // first succeeds and the second fails.
    machine::ClearFaults();
    machine::InjectFault(machine::Fault::kRead, 'C', 2);
    // A read error while decoding gives -15, unlike the -5 for a read error in the header.
    EXPECT_EQ(ExpandToFile(in, out, -1, 0, 1), -15);
    machine::ClearFaults();
    EXPECT_EQ(dos::DosFileLength(out), 5);
    EXPECT_EQ(dos::DosTell(out), 5);
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_EQ(dos::DosClose(out), 0);
    EXPECT_EQ(ReadHost(Host("OUT.BIN")), Text("PRIOR"));
}

TEST_F(ExpandFile, OutputInsideItsFileKeepsItsLength) {
    // The output stands at 4 of 10 bytes; the expansion fails on the length
    // check after writing 5 bytes there. Its length stays 10, not 4.
    int in = OpenBytes("IN.PAK", Concat(SzHeader(6), kHelloStream));
    int out = CreateOutput("C:\\OUT.BIN");
    ASSERT_EQ(dos::DosWrite(out, "0123456789", 10), 10);
    ASSERT_EQ(dos::DosSeek(out, 4, dos::kSeekSet), 4);
    // The header states 6 and the stream delivers 5, so the failure is only known once all the
    // bytes are out.
    EXPECT_EQ(ExpandToFile(in, out, -1, 0, 0), -12);
    EXPECT_EQ(dos::DosFileLength(out), 10);
    EXPECT_EQ(dos::DosTell(out), 4);
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_EQ(dos::DosClose(out), 0);
    Bytes output = ReadHost(Host("OUT.BIN"));
    // Only the bytes before the start position are compared. Those from 4 on may have been
    // overwritten by the expansion, and keeping the length does not bring their old content back.
    EXPECT_EQ(Bytes(output.begin(), output.begin() + 4), Text("0123"));
}

class ExpandShortOfMemory : public ExpandFile {
  protected:
    void SetUp() override {
        MachineOptions options;
        // One byte less than the window and the smallest work buffer need together, so the decoder
        // cannot get both, while the machine still has memory for smaller requests.
        options.memoryBudget = kLzssWindowAlloc + kWorkBufferLeastSize - 1;
        BootWith(options);
    }
};

TEST_F(ExpandShortOfMemory, NoRoomForTheDecoderIsMinus17) {
    Bytes output;
    long length = -1;
    long position = -1;
    EXPECT_EQ(Expand(Concat(SzHeader(5), kHelloStream), Text("PRIOR"), -1, 0, &output, &length,
                     &position),
              -17);
    EXPECT_EQ(output, Text("PRIOR"));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(position, 5);
    int in = OpenBytes("IN.PAK", Concat(SzHeader(5), kHelloStream));
    uint8_t buffer[8];
    // Expansion to memory needs the same decoder buffers, so it fails with the same code although
    // the caller supplies the destination.
    EXPECT_EQ(ExpandToMemory(in, buffer, 8, 0, 0), -17);
    EXPECT_EQ(dos::DosClose(in), 0);
    // Neither failed run may keep the part of the memory that it did get.
    EXPECT_EQ(machine::MemoryInUse(), 0u);
}

TEST_F(ExpandFile, NoHeaderHeldIsMinus2) {
    int in = OpenBytes("IN.PAK", Concat(SzHeader(5), kHelloStream));
    int out = CreateOutput("C:\\OUT.BIN");
    // The input is placed at 12, just where a real open would have left it, so the missing header
    // is the only thing wrong.
    EXPECT_EQ(dos::DosSeek(in, 12, dos::kSeekSet), 12);
    ReleasePacked();
    // With headerRead set and no header held there is no method to decode with, hence -2. The
    // output stays empty.
    EXPECT_EQ(ExpandToFile(in, out, -1, 0, 1), -2);
    EXPECT_EQ(dos::DosFileLength(out), 0);
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_EQ(dos::DosClose(out), 0);
}

TEST_F(ExpandFile, WriteFailureLeavesTheOutputAsItWas) {
    Bytes data(3000);
    Bytes stream;
    for (size_t i = 0; i < data.size(); ++i) {
        // Known bytes stored as literals, with a flag byte before every eight, so the stream is
        // valid and only the injected write can fail.
        data[i] = static_cast<uint8_t>(i * 37 + 11);
        if (i % 8 == 0) {
            stream.push_back(0xFF);
        }
        stream.push_back(data[i]);
    }
    machine::InjectFault(machine::Fault::kWrite, 'C', 2);  // the first write is the prior bytes
    Bytes output;
    long length = -1;
    long position = -1;
    EXPECT_EQ(
        Expand(Concat(SzHeader(3000), stream), Text("PRIOR"), -1, 1, &output, &length, &position),
        -7);
    EXPECT_EQ(output, Text("PRIOR"));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(position, 5);
}

// Gives drive D a small amount of free space, so the disk fills up through real writes and not
// through an injected fault.
class FullDisk : public ExpandMachine {
  protected:
    void SetUp() override {
        MachineOptions options;
        options.freeOnD = 20000;
        BootWith(options);
    }
};

TEST_F(FullDisk, FullDestinationIsMinus7WithTheOutputAsBefore) {
    // 100000 expanded bytes onto a drive with 20000 free.
    Bytes stream;
    for (int i = 0; i < 100000; ++i) {
        if (i % 8 == 0) {
            stream.push_back(0xFF);
        }
        stream.push_back(static_cast<uint8_t>(i * 131 + (i >> 8)));
    }
    int in = OpenBytes("IN.PAK", Concat(SzHeader(100000), stream));
    int out = CreateOutput("D:\\OUT.BIN");
    // The prior bytes take 1000 of the 20000 free, so at most 19000 of the 100000 expanded bytes
    // can fit.
    Bytes prior(1000, 'p');
    ASSERT_EQ(dos::DosWrite(out, prior.data(), 1000), 1000);
    ASSERT_EQ(OpenPacked(in), 2);
    EXPECT_EQ(ExpandToFile(in, out, -1, 0, 1), -7);
    // A full disk must not leave a partial file: the output is cut back to its 1000 bytes, which
    // also frees the space again.
    EXPECT_EQ(dos::DosFileLength(out), 1000);
    EXPECT_EQ(dos::DosTell(out), 1000);
    EXPECT_EQ(dos::DosClose(in), 0);
    EXPECT_EQ(dos::DosClose(out), 0);
    EXPECT_EQ(ReadHost(dDir + "/OUT.BIN"), prior);
}

class ExpandMemory : public ExpandMachine {};

// The result is the number of bytes stored, at most the size asked for, after skipping the given
// number of expanded bytes. A size of -1 stores nothing, returns 0 and needs no buffer; 0 and
// other negative sizes give -15.
TEST_F(ExpandMemory, ResultsOfTheMemoryRun) {
    Bytes file = Concat(SzHeader(5), kHelloStream);
    struct Case {
        const char* name;
        int32_t size;
        uint32_t skip;
        bool buffer;
        int32_t result;
        // Its length also tells how many bytes of the buffer may have changed.
        const char* stored;
    };
    const Case cases[] = {
        {"whole", 5, 0, true, 5, "HELLO"},  {"larger buffer", 16, 0, true, 5, "HELLO"},
        {"skip 2", 2, 2, true, 2, "LL"},    {"size 0", 0, 0, true, -15, ""},
        {"size -1", -1, 0, true, 0, ""},    {"size -1 without a buffer", -1, 0, false, 0, ""},
        {"no buffer", 5, 0, false, -7, ""}, {"negative size", -5, 0, true, -15, ""},
    };
    for (const Case& c : cases) {
        int in = OpenBytes("IN.PAK", file);
        // Filled with a byte that does not occur in the expanded text, so anything written too far
        // becomes visible.
        Bytes buffer(32, 0xCC);
        int32_t result = ExpandToMemory(in, c.buffer ? buffer.data() : nullptr, c.size, c.skip, 0);
        EXPECT_EQ(dos::DosClose(in), 0);
        EXPECT_EQ(result, c.result) << c.name;
        std::string stored(buffer.begin(),
                           buffer.begin() + static_cast<long>(std::strlen(c.stored)));
        EXPECT_EQ(stored, c.stored) << c.name;
        // The first byte after the expected ones must be untouched. For skip 2 and size 2 the
        // buffer holds LL and index 2 is still 0xCC, though more of the text was available.
        EXPECT_EQ(buffer[std::strlen(c.stored)], 0xCC) << c.name;
    }
}

TEST_F(ExpandMemory, SizeTenSkipFive) {
    // Streams of 20 and of exactly 15 literals, "ABCDEFGHIJKLMNOPQRST".
    for (int count : {20, 15}) {
        Bytes stream;
        for (int i = 0; i < count; ++i) {
            if (i % 8 == 0) {
                stream.push_back(
                    static_cast<uint8_t>(count - i >= 8 ? 0xFF : (1u << (count - i)) - 1));
            }
            stream.push_back(static_cast<uint8_t>('A' + i));
        }
        int in = OpenBytes("IN.PAK", Concat(SzHeader(static_cast<uint32_t>(count)), stream));
        Bytes buffer(10, 0);
        EXPECT_EQ(ExpandToMemory(in, buffer.data(), 10, 5, 0), 10) << count << " bytes";
        // Skipping five drops A to E, so the ten bytes kept run from F to O.
        EXPECT_EQ(buffer, Text("FGHIJKLMNO")) << count << " bytes";
        EXPECT_EQ(dos::DosClose(in), 0);
    }
}

// With headerRead 0 the header is opened inside the call, and its negative code must reach the
// caller unchanged instead of being folded into one general error.
TEST_F(ExpandMemory, HeaderResultsArePassedOn) {
    struct Case {
        const char* name;
        Bytes file;
        int32_t result;
    };
    const Case cases[] = {
        {"not a container", Text("plain file here"), -1},
        {"bad SZ magic", Concat(B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0x00}), Le32(5)), -18},
        {"method 3", KwajHeader(3, 14, 0), -2},
    };
    for (const Case& c : cases) {
        int in = OpenBytes("IN.PAK", c.file);
        uint8_t buffer[8];
        EXPECT_EQ(ExpandToMemory(in, buffer, 8, 0, 0), c.result) << c.name;
        // The handle is checked whatever file is open elsewhere, so -5 comes back in every case.
        EXPECT_EQ(ExpandToMemory(-1, buffer, 8, 0, 0), -5) << c.name;
        EXPECT_EQ(dos::DosClose(in), 0);
    }
}

}  // namespace
}  // namespace expand_test
