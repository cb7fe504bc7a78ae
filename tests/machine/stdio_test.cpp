// The run time's buffered files: text mode (CR LF, Ctrl+Z), binary mode,
// modes, lines, seeking and the buffers' memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_files.h"
#include "machine/dos_stdio.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

// Checks the buffered file calls by comparing what they return with the bytes left on the host.
// The fixture mounts a fresh temporary directory as fixed drive C:, so C:\OUT.TXT and root +
// "/OUT.TXT" are the same file seen from two sides. Tests place raw bytes with WriteHostFile, act
// through the dos::File calls and look at the result with ReadHostFile. A written file is closed
// before its host copy is compared, because bytes may still wait in the buffer until then.
class StdioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = temp.Dir("c");
        BootDrives({Fixed('C', root)});
    }
    std::string ReadAll(const char* path, const char* mode) {
        dos::DosFile* f = dos::FileOpen(path, mode);
        if (f == nullptr) {
            return "<none>";
        }
        std::string text;
        for (int c = dos::FileGetc(f); c >= 0; c = dos::FileGetc(f)) {
            text += static_cast<char>(c);
        }
        EXPECT_EQ(dos::FileClose(f), 0);
        return text;
    }
    TempDir temp;
    std::string root;
};

TEST_F(StdioTest, TextModeWritesCrLf) {
    dos::DosFile* f = dos::FileOpen("C:\\OUT.TXT", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::FilePuts("one\ntwo\n", f), 0);
    EXPECT_EQ(dos::FilePutc('x', f), 'x');
    EXPECT_EQ(dos::FileClose(f), 0);
    // Nine characters went in and eleven bytes came out: each of the two LFs gained a CR.
    EXPECT_EQ(ReadHostFile(root + "/OUT.TXT"), "one\r\ntwo\r\nx");

    f = dos::FileOpen("C:\\OUT.BIN", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::FileWrite("a\nb", 1, 3, f), 3u);
    EXPECT_EQ(dos::FileClose(f), 0);
    EXPECT_EQ(ReadHostFile(root + "/OUT.BIN"), "a\nb");
}

// The edge case puts CR at offset 511 and LF at offset 512, so a reader that fills 512 bytes at a
// time must look into the next block before it can drop the CR. The literals with \x1A are split
// because a hex escape would otherwise swallow the letters after it.
TEST_F(StdioTest, TextModeReadTable) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* mode;
        std::string expected;
    } cases[] = {
        {"CR LF becomes LF", "a\r\nb\r\n", "r", "a\nb\n"},
        {"a lone CR stays", "a\rb", "r", "a\rb"},
        {"Ctrl+Z ends the file",
         std::string("ab\x1A"
                     "cd",
                     5),
         "r", "ab"},
        {"binary keeps everything",
         std::string("a\r\n\x1A"
                     "b",
                     5),
         "rb",
         std::string("a\r\n\x1A"
                     "b",
                     5)},
        {"CR LF across the buffer edge", std::string(511, 'x') + "\r\ny", "rt",
         std::string(511, 'x') + "\ny"},
    };
    for (const Case& c : cases) {
        // The host file is truncated on each write, so a shorter case leaves no tail of the one
        // before.
        WriteHostFile(root + "/IN.TXT", c.bytes);
        EXPECT_EQ(ReadAll("C:\\IN.TXT", c.mode), c.expected) << c.name;
    }
}

TEST_F(StdioTest, CtrlZStaysTheEnd) {
    WriteHostFile(root + "/IN.TXT", std::string("ab\x1A"
                                                "cd",
                                                5));
    dos::DosFile* f = dos::FileOpen("C:\\IN.TXT", "r");
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    // There is room for eight bytes, but the Ctrl+Z at offset 2 ends the read after "ab".
    EXPECT_EQ(dos::FileRead(buffer, 1, sizeof buffer, f), 2u);
    EXPECT_TRUE(dos::FileEof(f));
    EXPECT_EQ(dos::FileGetc(f), -1);
    // The position stays on the Ctrl+Z itself even after another read was tried; "cd" is not
    // reached.
    EXPECT_EQ(dos::FileTell(f), 2);
    EXPECT_EQ(dos::FileClose(f), 0);
}

TEST_F(StdioTest, GetsReadsLines) {
    WriteHostFile(root + "/IN.TXT", "first line\r\nsecond\r\nlast");
    dos::DosFile* f = dos::FileOpen("C:\\IN.TXT", "r");
    ASSERT_NE(f, nullptr);
    // Eight bytes hold seven characters and the closing zero, so the first line is split into
    // "first l" and "ine\n".
    char line[8];
    ASSERT_NE(dos::FileGets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "first l") << "cut to the buffer";
    ASSERT_NE(dos::FileGets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "ine\n");
    ASSERT_NE(dos::FileGets(line, sizeof line, f), nullptr);
    // Seven characters fill the buffer exactly. The line fits with its newline only because the CR
    // was dropped before counting.
    EXPECT_STREQ(line, "second\n");
    ASSERT_NE(dos::FileGets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "last");
    // A last line without a newline is still returned; null comes only when nothing is left to
    // read.
    EXPECT_EQ(dos::FileGets(line, sizeof line, f), nullptr);
    EXPECT_EQ(dos::FileClose(f), 0);
}

TEST_F(StdioTest, ModesTable) {
    WriteHostFile(root + "/A.TXT", "old");
    dos::DosFile* f = dos::FileOpen("C:\\A.TXT", "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::FilePuts("+new", f), 0);
    EXPECT_EQ(dos::FileClose(f), 0);
    EXPECT_EQ(ReadHostFile(root + "/A.TXT"), "old+new");

    WriteHostFile(root + "/Z.TXT", "text\x1A");
    f = dos::FileOpen("C:\\Z.TXT", "a+");
    ASSERT_NE(f, nullptr);
    // Left in place, the Ctrl+Z would hide the appended text from later text mode reads.
    EXPECT_EQ(dos::FilePuts("more", f), 0);
    EXPECT_EQ(dos::FileClose(f), 0);
    EXPECT_EQ(ReadHostFile(root + "/Z.TXT"), "textmore") << "a+ takes the Ctrl+Z off";

    EXPECT_EQ(dos::FileOpen("C:\\MISSING.TXT", "r"), nullptr);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound);
    EXPECT_EQ(dos::FileOpen("C:\\A.TXT", "x"), nullptr);
    f = dos::FileOpen("C:\\NEW.TXT", "a");
    ASSERT_NE(f, nullptr) << "a creates a missing file";
    EXPECT_EQ(dos::FileClose(f), 0);

    f = dos::FileOpen("C:\\A.TXT", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::FilePutc('x', f), -1) << "not open for writing";
    // The refused write also marks the stream as failed, yet closing it still succeeds.
    EXPECT_TRUE(dos::FileError(f));
    EXPECT_EQ(dos::FileClose(f), 0);
}

TEST_F(StdioTest, ReadWriteWithSeek) {
    dos::DosFile* f = dos::FileOpen("C:\\RW.BIN", "w+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::FilePuts("0123456789", f), 0);
    EXPECT_EQ(dos::FileTell(f), 10);
    ASSERT_EQ(dos::FileSeek(f, 2, dos::kSeekSet), 0);
    EXPECT_EQ(dos::FileGetc(f), '2');
    EXPECT_EQ(dos::FileTell(f), 3);
    // Writes straight after a read, with no seek between them. The 'X' must land at offset 3, the
    // position the caller sees, and not where read-ahead left the underlying file.
    EXPECT_EQ(dos::FilePutc('X', f), 'X');
    // Counts back from offset 4, just after the 'X', to offset 2.
    ASSERT_EQ(dos::FileSeek(f, -2, dos::kSeekCur), 0);
    EXPECT_EQ(dos::FileGetc(f), '2');
    EXPECT_EQ(dos::FileGetc(f), 'X');
    EXPECT_EQ(dos::FileGetc(f), '4');
    // DOS keeps handles 0 to 4 for the standard devices, so an opened file starts at 5.
    EXPECT_GE(dos::FileHandle(f), 5);
    EXPECT_EQ(dos::FileClose(f), 0);
    EXPECT_EQ(ReadHostFile(root + "/RW.BIN"), "012X456789");
}

TEST_F(StdioTest, BuffersComeFromTheNearHeap) {
    // Only the difference from this figure counts, as the booted machine may already hold memory.
    size_t before = machine::MemoryInUse();
    dos::DosFile* f = dos::FileOpen("C:\\B.TXT", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_GT(machine::MemoryInUse(), before);
    EXPECT_EQ(dos::FileClose(f), 0);
    EXPECT_EQ(machine::MemoryInUse(), before);
}

TEST_F(StdioTest, AppendNeverEmptiesAFileItCouldNotOpen) {
    WriteHostFile(root + "/LOG.TXT", "kept\r\n");
    machine::InjectFault(machine::Fault::kOpen, 'C', 1);  // fails as "file not found"
    EXPECT_EQ(dos::FileOpen("C:\\LOG.TXT", "a"), nullptr);
    // The open reported a missing file, so append went on to create one; this error shows that
    // creation refuses to replace a file that exists.
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileExists);
    EXPECT_EQ(ReadHostFile(root + "/LOG.TXT"), "kept\r\n");
    // A file that is not there is made.
    dos::DosFile* f = dos::FileOpen("C:\\NEW.LOG", "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::FilePuts("one\n", f), 0);
    EXPECT_EQ(dos::FileClose(f), 0);
    EXPECT_EQ(ReadHostFile(root + "/NEW.LOG"), "one\r\n");
}

TEST_F(StdioTest, WithoutMemoryAFileIsUnbuffered) {
    machine::Config config;
    config.drives = {Fixed('C', root)};
    config.memoryBudget = 16;
    // Boots again over the machine from SetUp, on the same directory, with a budget too small for
    // a file buffer.
    ASSERT_TRUE(machine::Boot(config, nullptr));
    dos::DosFile* f = dos::FileOpen("C:\\U.TXT", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::FilePuts("line\n", f), 0);
    EXPECT_EQ(dos::FileClose(f), 0);
    // The CR is still added when there is no buffer to translate in.
    EXPECT_EQ(ReadHostFile(root + "/U.TXT"), "line\r\n");
}

}  // namespace
