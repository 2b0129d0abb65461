// The fixed buffer of last lines behind the sysop's normal-screen text.
#include "platform/kept_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace marq::platform {
namespace {

// Pins how KeptLines<16> keeps the tail of a text in 16 bytes. Appended pieces join into one text
// unchanged while they fit, even in mid-line. Past that, old lines go whole from the front,
// finished or not, and only a newest line that is itself too long gets cut.
TEST(KeptLines, KeepsEverythingWhileItFits) {
    KeptLines<16> kept;
    EXPECT_TRUE(kept.empty());
    kept.append("ab\n");
    kept.append("cd");
    kept.append("e\n");
    EXPECT_EQ(kept.view(), "ab\ncde\n");
}

TEST(KeptLines, TheOldestWholeLinesGiveWay) {
    struct Case {
        const char* label;
        std::string before;
        std::string added;
        std::string kept;
    };
    const Case cases[] = {
        {"one line goes", "111\n222\n333\n", "4444\n", "222\n333\n4444\n"},
        {"two lines go for a long one", "111\n222\n333\n", "44444444\n", "333\n44444444\n"},
        {"an unfinished old line goes whole", "1111111111", "22222222\n", "22222222\n"},
        {"exactly full", "1234567\n", "abcdefgh", "1234567\nabcdefgh"},
        {"a text larger than the buffer keeps its last lines", "x\n", "aaaaaaaaaa\nbbbbbbbb\ncccc\n", "bbbbbbbb\ncccc\n"},
        {"one line larger than the buffer keeps its end", "x\n", std::string(20, 'a') + "b\n", std::string(14, 'a') + "b\n"},
    };
    for (const Case& c : cases) {
        KeptLines<16> kept;
        kept.append(c.before);
        kept.append(c.added);
        EXPECT_EQ(kept.view(), c.kept) << c.label;
        EXPECT_LE(kept.view().size(), 16u) << c.label;
    }
}

}  // namespace
}  // namespace marq::platform
