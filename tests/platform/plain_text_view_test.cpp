// Standard-output text as plain UTF-8 lines when there is no terminal.
#include "platform/plain_text_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace marq::platform {
namespace {

// Checks what PlainTextView writes to a descriptor, using a pipe whose write end the view gets and
// whose read end written() empties. Each call to written() therefore returns only what came out
// since the last one, which shows when a line leaves the view as well as how it is converted.
class PlainTextViewTest : public ::testing::Test {
protected:
    // Non-blocking, so that the read loop in written() ends on an empty pipe instead of waiting
    // for ever.
    void SetUp() override { ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0); }
    void TearDown() override {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    std::string written() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }
    int fds[2] = {-1, -1};
};

TEST_F(PlainTextViewTest, LinesGoOutAtLineFeedWithoutControls) {
    PlainTextView view(fds[1]);
    view.plainText("VeXIM! MARQ v1.2\r\n\n");
    EXPECT_EQ(written(), "VeXIM! MARQ v1.2\n\n");
    view.plainText("\xFE Carrier lost!\a\r\n");
    EXPECT_EQ(written(), "\xE2\x96\xA0 Carrier lost!\n");
    // The length is given because the text holds a NUL. The backspace vanishes, the NUL becomes a
    // blank and 0x01 the smiley.
    view.plainText(std::string("a\tb\bc\0d\x01\n", 9));
    EXPECT_EQ(written(), "a\tbc d\xE2\x98\xBA\n");
}

TEST_F(PlainTextViewTest, AnOpenLineWaitsAndIsNotLostAtTheEnd) {
    {
        PlainTextView view(fds[1]);
        view.plainText("! ERROR 002");
        view.plainText(" reading");
        EXPECT_EQ(written(), "");
        view.plainText(" FILE\r\nmore");
        EXPECT_EQ(written(), "! ERROR 002 reading FILE\n");
        view.restore();
        EXPECT_EQ(written(), "more");
        // No line feed and no restore() follow, so only the destructor can write this.
        view.plainText("tail");
    }
    EXPECT_EQ(written(), "tail");
}

TEST_F(PlainTextViewTest, AVeryLongLineComesOutWhole) {
    PlainTextView view(fds[1]);
    const std::string line(5000, '\xC4');  // box drawing, three bytes each in UTF-8
    view.plainText(line);
    view.plainText("\n");
    const std::string out = written();
    // 5000 characters of three bytes each, plus the line feed.
    EXPECT_EQ(out.size(), 15001u);
    EXPECT_EQ(out.substr(0, 3), "\xE2\x94\x80");
    EXPECT_EQ(out.back(), '\n');
}

TEST_F(PlainTextViewTest, NoDescriptorPrintsNothing) {
    PlainTextView view(-1);
    view.plainText("secret\r\n");
    view.restore();
    EXPECT_EQ(written(), "");
}

}  // namespace
}  // namespace marq::platform
