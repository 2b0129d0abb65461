// The choice of view and keyboard by what standard input and output are.
#include "platform/sysop_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>

#include "platform/plain_text_view.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_view.h"

namespace marq::platform {
namespace {

// Puts descriptors over standard input and output for one test and puts the
// real ones back afterwards.
class StdioSwap {
public:
    StdioSwap(int in, int out) {
        // Text still in the stdout buffer has to go out before the swap, or it would land in the
        // test's pipe and spoil the comparison.
        std::fflush(stdout);
        savedIn_ = ::dup(STDIN_FILENO);
        savedOut_ = ::dup(STDOUT_FILENO);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
    }
    ~StdioSwap() {
        ::dup2(savedIn_, STDIN_FILENO);
        ::dup2(savedOut_, STDOUT_FILENO);
        ::close(savedIn_);
        ::close(savedOut_);
    }

private:
    int savedIn_;
    int savedOut_;
};

// Reads until nothing is left. The pipe's write end is still open here, so there is no end of file
// to stop at: the loop relies on O_NONBLOCK making the empty pipe return -1.
std::string readAll(int fd) {
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

TEST(SysopTerminal, WithoutATerminalTextIsPrintedAndNoKeysCome) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    {
        // Declared before the terminal so that it is destroyed after it: whatever the view or
        // keyboard does on its way out still goes to the swapped descriptors.
        StdioSwap swap(fds[0], fds[1]);
        SysopTerminal t = openSysopTerminal(false);
        EXPECT_NE(dynamic_cast<PlainTextView*>(t.view.get()), nullptr);
        EXPECT_EQ(t.keyboard->inputFd(), -1);
        EXPECT_FALSE(t.keyboard->keyReady());
        t.view->plainText("hello\r\n");
        // The tone must leave no byte on standard output; the comparison below allows only the
        // text, with its CR dropped.
        t.speaker->tone(1000);
    }
    EXPECT_EQ(readAll(fds[0]), "hello\n");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SysopTerminal, CallerOnStandardOutputGetsNothingOfTheSysops) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    {
        StdioSwap swap(fds[0], fds[1]);
        SysopTerminal t = openSysopTerminal(true);
        t.view->plainText("! ERROR 005\r\n");
        // Giving the terminal back must be silent too, since any escape sequence would reach the
        // caller as data.
        t.view->restore();
    }
    EXPECT_EQ(readAll(fds[0]), "");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SysopTerminal, OnATerminalTheScreenIsDrawnAndKeysAreRead) {
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal. The slave can
    // be opened only after grantpt() and unlockpt().
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    {
        StdioSwap swap(slave, slave);
        SysopTerminal t = openSysopTerminal(false);
        EXPECT_NE(dynamic_cast<TtyScreenView*>(t.view.get()), nullptr);
        EXPECT_NE(dynamic_cast<TerminalKeyboard*>(t.keyboard.get()), nullptr);
        ASSERT_EQ(::write(master, "\x1b[B", 3), 3);
        ASSERT_TRUE(t.keyboard->keyReady());
        // The three bytes of the down arrow arrive as one key, with the scan code 50h in the high
        // byte and no character in the low one.
        EXPECT_EQ(t.keyboard->readKey(), 0x5000);
        // ...but not when the terminal is the caller's line.
        SysopTerminal line = openSysopTerminal(true);
        EXPECT_NE(dynamic_cast<PlainTextView*>(line.view.get()), nullptr);
        EXPECT_EQ(line.keyboard->inputFd(), -1);
    }
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace marq::platform
