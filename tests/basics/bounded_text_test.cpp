// The bounded copies: a value that does not fit is refused whole, display
// text is cut where the buffer ends.
#include "basics/bounded_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct CopyCase {
    const char* name;
    const char* source;
    // Counts the terminator, so the seven characters of C:\DEST just fit in 8. It must stay below
    // 16, because the byte at this index is checked too.
    int size;
    int expectedResult;
    const char* expected;       // BoundedStrCopy's buffer after the call
    const char* expectedShown;  // CopyDisplayText's
};

TEST(BoundedText, RefusedWholeOrCutOnlyForDisplay) {
    const CopyCase cases[] = {
        {"fits", "C:\\DEST", 8, 1, "C:\\DEST", "C:\\DEST"},
        {"one too long", "C:\\DEST\\", 8, 0, "", "C:\\DEST"},
        {"empty", "", 1, 1, "", ""},
        {"null source", nullptr, 4, 0, "", ""},
        {"exactly the terminator's room", "ABC", 4, 1, "ABC", "ABC"},
        {"only a terminator", "ABC", 1, 0, "", ""},
    };
    for (const CopyCase& c : cases) {
        char bounded[16];
        // The fill makes a write at index size, the first byte out of bounds, show up as a changed
        // 'z'.
        std::memset(bounded, 'z', sizeof bounded);
        EXPECT_EQ(BoundedStrCopy(bounded, c.source, c.size), c.expectedResult) << c.name;
        EXPECT_EQ(std::string(bounded), c.expected) << c.name;
        EXPECT_EQ(bounded[c.size], 'z') << c.name << ": written past the buffer";
        char shown[16];
        std::memset(shown, 'z', sizeof shown);
        CopyDisplayText(shown, c.source, static_cast<size_t>(c.size));
        EXPECT_EQ(std::string(shown), c.expectedShown) << c.name;
        EXPECT_EQ(shown[c.size], 'z') << c.name << ": written past the buffer";
    }
}

TEST(BoundedText, NothingWrittenIntoAnEmptyBuffer) {
    char buffer[2] = {'z', 'z'};
    EXPECT_EQ(BoundedStrCopy(buffer, "A", 0), 0);
    CopyDisplayText(buffer, "A", 0);
    // With size 0 there is no room even for a terminator, so the first byte must survive both
    // calls.
    EXPECT_EQ(buffer[0], 'z');
}

TEST(BoundedText, OverlappingCopyKeepsTheText) {
    char buffer[16] = "XXC:\\DIR";
    // Source bytes 2 to 8 move to 0 to 6, so the ranges share bytes 2 to 6.
    EXPECT_EQ(BoundedStrCopy(buffer, buffer + 2, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "C:\\DIR");
}

}  // namespace
