// Keys read from a terminal descriptor (a pipe stands in for it) with a
// millisecond count the test moves.
#include "platform/terminal_keyboard.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/terminal_speaker.h"

namespace marq::platform {
namespace {

TEST(TerminalKeyboard, ReadsDecodedKeysInOrder) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::int64_t now = 0;
    TerminalKeyboard kb(fds[0], [&] { return now; });
    EXPECT_FALSE(kb.keyReady());
    ASSERT_EQ(::write(fds[1], "a\x1b[Ax", 5), 5);
    std::uint16_t keys[3] = {};
    for (auto& k : keys) {
        ASSERT_TRUE(kb.keyReady());
        k = kb.readKey();
    }
    EXPECT_EQ(keys[0], 0x1E61);
    EXPECT_EQ(keys[1], 0x4800);
    EXPECT_EQ(keys[2], 0x2D78);
    EXPECT_FALSE(kb.keyReady());

    // A lone ESC is Esc once its time-out has passed.
    ASSERT_EQ(::write(fds[1], "\x1b", 1), 1);
    EXPECT_FALSE(kb.keyReady());
    now += KeyDecoder::kEscapeTimeoutMs;
    ASSERT_TRUE(kb.keyReady());
    EXPECT_EQ(kb.readKey(), 0x011B);

    // At end of input the keyboard goes quiet and has nothing to wait on.
    EXPECT_EQ(kb.inputFd(), fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(kb.keyReady());
    EXPECT_EQ(kb.inputFd(), -1);
    EXPECT_FALSE(kb.keyReady());
    ::close(fds[0]);
}

class CountingView final : public ScreenView {
public:
    void present(const LocalConsole&) override {}
    void plainText(std::string_view) override {}
    void bell() override { ++bells; }
    void suspend() override {}
    void resume() override {}
    void restore() override {}
    int bells = 0;
};

TEST(TerminalSpeaker, OneBellPerToneFromSilence) {
    CountingView view;
    TerminalSpeaker speaker(view);
    speaker.tone(1000);
    speaker.tone(800);  // second note of the same beep
    EXPECT_EQ(view.bells, 1);
    speaker.silence();
    speaker.tone(1000);
    EXPECT_EQ(view.bells, 2);
    speaker.silence();
    speaker.tone(0);
    EXPECT_EQ(view.bells, 2);
}

}  // namespace
}  // namespace marq::platform
