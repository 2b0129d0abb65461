/*
 * These tests check how the DOOR_COM, DOOR_CHARSET and DOOR_ERASE variables of a port become a
 * caller line. The first group calls the parsers alone with literal values. The second sets the
 * variables through ScopedEnv, calls openCallerLine, and talks to the line from the far end of a
 * socket pair or pseudo-terminal. A refused setting must give no line and a reason that names the
 * cause. The tests keep the descriptors they pass in and close them after the line is gone.
 */
#include "platform/caller_line_factory.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "line_test_support.h"

namespace marq::platform {
namespace {

using Kind = CallerLineSetting::Kind;
using marq::testing::readFar;
using marq::testing::ScopedEnv;

// An unset or empty value falls back to the serial device one below the port number: port 1 gives
// /dev/ttyS0 and port 3 gives /dev/ttyS2. Keywords match in either case. Where the kind takes no
// descriptor, fd stays -1.
TEST(CallerLineSetting, ReadsDevicesDescriptorsAndStdio) {
    struct Case {
        int n;
        const char* value;
        Kind kind;
        std::string path;
        int fd;
    };
    const Case cases[] = {
        {1, nullptr, Kind::Device, "/dev/ttyS0", -1},
        {3, "", Kind::Device, "/dev/ttyS2", -1},
        {1, "/dev/ttyUSB1", Kind::Device, "/dev/ttyUSB1", -1},
        {2, "/dev/pts/7", Kind::Device, "/dev/pts/7", -1},
        {1, "stdio", Kind::Stdio, "", -1},
        {1, "STDIO", Kind::Stdio, "", -1},
        {2, "fd:5", Kind::Descriptor, "", 5},
        {2, "FD:0", Kind::Descriptor, "", 0},
        {2, "fd:2147483647", Kind::Descriptor, "", 2147483647},
        {1, "telnet:3", Kind::Telnet, "", 3},
        {1, "TELNET:12", Kind::Telnet, "", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        CallerLineSetting s = parseCallerLineSetting(c.n, c.value);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.devicePath, c.path);
        EXPECT_EQ(s.fd, c.fd);
    }
}

// The number must be all digits and fit an int: 2147483647 passes in the test above, and
// 2147483648 fails here. The error names the variable of the port asked for, so port 4 must yield
// DOOR_COM4.
TEST(CallerLineSetting, RejectsAnFdWithoutADescriptorNumber) {
    for (const char* value : {"fd:", "fd:abc", "fd:-1", "fd: 5", "fd:5x", "fd:2147483648", "fd:99999999999", "telnet:",
                              "telnet:x3"}) {
        SCOPED_TRACE(value);
        CallerLineSetting s = parseCallerLineSetting(4, value);
        EXPECT_EQ(s.kind, Kind::Invalid);
        EXPECT_NE(s.error.find("DOOR_COM4"), std::string::npos) << s.error;
    }
}

// Case does not matter and the hyphen in utf-8 may be missing, but a trailing space makes the
// value invalid: nothing is trimmed.
TEST(CallerCharset, IsCp437UnlessUtf8IsAsked) {
    EXPECT_EQ(parseCallerCharset(nullptr), CallerCharset::cp437);
    EXPECT_EQ(parseCallerCharset(""), CallerCharset::cp437);
    EXPECT_EQ(parseCallerCharset("CP437"), CallerCharset::cp437);
    EXPECT_EQ(parseCallerCharset("utf-8"), CallerCharset::utf8);
    EXPECT_EQ(parseCallerCharset("UTF8"), CallerCharset::utf8);
    EXPECT_EQ(parseCallerCharset("latin1"), CallerCharset::invalid);
    EXPECT_EQ(parseCallerCharset("utf-8 "), CallerCharset::invalid);
}

TEST(CallerErase, IsDeleteUnlessBackspaceIsAsked) {
    EXPECT_EQ(parseCallerErase(nullptr), CallerErase::deleteKey);
    EXPECT_EQ(parseCallerErase(""), CallerErase::deleteKey);
    EXPECT_EQ(parseCallerErase("Delete"), CallerErase::deleteKey);
    EXPECT_EQ(parseCallerErase("BACKSPACE"), CallerErase::backspaceKey);
    EXPECT_EQ(parseCallerErase("bs"), CallerErase::invalid);
    EXPECT_EQ(parseCallerErase("backspace "), CallerErase::invalid);
}

// The bytes the door reads for a caller's 7Fh, 08h and ESC [ 3 ~ under
// each setting, on a plain socket, under Telnet's framing and under the
// UTF-8 conversion.
TEST(OpenCallerLine, TheCallersDelIsDeleteOrBackspaceAsTheSettingSays) {
    struct Case {
        const char* erase;
        const char* kind;
        const char* charset;
        std::string received;
    };
    // Seven bytes: a letter, 7Fh, 08h and the four of the escape sequence. Under backspace only
    // the 7Fh changes, to 08h; the typed 08h and the sequence come through as they are.
    const std::string typed = std::string("a\x7f\x08\x1b[3~", 7);
    const Case cases[] = {
        {nullptr, "fd:", nullptr, typed},
        {"delete", "telnet:", nullptr, typed},
        {"backspace", "fd:", nullptr, std::string("a\x08\x08\x1b[3~", 7)},
        {"backspace", "telnet:", "utf-8", std::string("a\x08\x08\x1b[3~", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.erase != nullptr ? c.erase : "(unset)") + " " + c.kind);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ScopedEnv env("DOOR_COM2", (c.kind + std::to_string(fds[0])).c_str());
        // A null entry removes the variable for this pass, so a value set outside the test cannot
        // change the result.
        ScopedEnv erase("DOOR_ERASE_2", c.erase);
        ScopedEnv charset("DOOR_CHARSET_2", c.charset);
        std::string reason;
        auto line = openCallerLine(2, &reason);
        ASSERT_TRUE(line) << reason;
        // All the input is written before the first charReady, so the loop below can drain it and
        // stop when nothing is left.
        ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        std::string got;
        while (line->charReady()) got.push_back(static_cast<char>(line->receive()));
        EXPECT_EQ(got, c.received);
        // What goes to the caller is not touched.
        line->send("\x7f");
        line->flush();
        EXPECT_EQ(readFar(fds[1]), "\x7f");
        // The line goes first, so that nothing it does on its way out meets a descriptor already
        // closed.
        line.reset();
        close(fds[0]);
        close(fds[1]);
    }
}

TEST(OpenCallerLine, AnUnknownEraseSettingIsNoLineAndSaysWhatItTakes) {
    // stdio is a valid setting by itself, which leaves the erase value as the cause of the
    // refusal.
    ScopedEnv env("DOOR_COM1", "stdio");
    ScopedEnv erase("DOOR_ERASE_1", "rubout");
    std::string reason;
    EXPECT_FALSE(openCallerLine(1, &reason));
    EXPECT_NE(reason.find("DOOR_ERASE_1=rubout"), std::string::npos) << reason;
    EXPECT_NE(reason.find("delete"), std::string::npos) << reason;
    EXPECT_NE(reason.find("backspace"), std::string::npos) << reason;
}

TEST(OpenCallerLine, ATelnetSocketGetsTheFramingAndAUtf8CallerTheConversion) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ScopedEnv env("DOOR_COM2", ("telnet:" + std::to_string(fds[0])).c_str());
    {
        ScopedEnv charset("DOOR_CHARSET_2", nullptr);
        auto line = openCallerLine(2);
        ASSERT_TRUE(line);
        line->send("\xc4\xff\r");
        line->flush();
        // Telnet doubles a data byte FFh and follows a bare carriage return with a zero, so three
        // bytes become five. The length is given because the expected text ends in that zero.
        EXPECT_EQ(readFar(fds[1]), std::string("\xc4\xff\xff\r\0", 5));
        // The first three bytes are a Telnet option offer, which must not reach the door. The
        // doubled FFh after them is one data byte, so exactly one byte can be received.
        ASSERT_EQ(write(fds[1], "\xff\xfb\x1f\xff\xff", 5), 5);
        ASSERT_TRUE(line->charReady());
        EXPECT_EQ(line->receive(), 0xFF);
        EXPECT_FALSE(line->charReady());
    }
    {
        ScopedEnv charset("DOOR_CHARSET_2", "utf-8");
        auto line = openCallerLine(2);
        ASSERT_TRUE(line);
        line->send("\xc4\xff");
        line->flush();
        // UTF-8 has no FFh byte: a non-breaking space needs no doubling.
        EXPECT_EQ(readFar(fds[1]), "─\u00a0");
        // The three UTF-8 bytes of U+2502, the vertical line, must arrive as the single code page
        // byte B3h.
        ASSERT_EQ(write(fds[1], "\xe2\x94\x82", 3), 3);
        ASSERT_TRUE(line->charReady());
        EXPECT_EQ(line->receive(), 0xB3);
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(OpenCallerLine, TelnetNeedsAConnectedSocketAndTheCharsetAKnownName) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    {
        // A pipe end is an open descriptor but no socket, so Telnet framing is refused on it.
        ScopedEnv env("DOOR_COM1", ("telnet:" + std::to_string(pipeFds[0])).c_str());
        std::string reason;
        EXPECT_FALSE(openCallerLine(1, &reason));
        EXPECT_NE(reason.find("not a connected stream socket"), std::string::npos) << reason;
    }
    {
        ScopedEnv env("DOOR_COM1", "stdio");
        ScopedEnv charset("DOOR_CHARSET_1", "latin1");
        std::string reason;
        EXPECT_FALSE(openCallerLine(1, &reason));
        EXPECT_NE(reason.find("DOOR_CHARSET_1=latin1"), std::string::npos) << reason;
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(OpenCallerLine, AnInheritedSocketBecomesASocketLine) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ScopedEnv env("DOOR_COM2", ("fd:" + std::to_string(fds[0])).c_str());
    std::string reason;
    auto line = openCallerLine(2, &reason);
    ASSERT_TRUE(line) << reason;
    line->send("over the socket");
    line->flush();
    EXPECT_EQ(readFar(fds[1]), "over the socket");
    line->setDtr(false);  // a hang-up ends the connection
    char c;
    // A read of 0 is the end of the stream: the far side sees the connection shut although fds[0]
    // is still open here.
    EXPECT_EQ(read(fds[1], &c, 1), 0);
    line.reset();
    close(fds[0]);
    close(fds[1]);
}

TEST(OpenCallerLine, DescriptorsThatCannotCarryACallerAreRefused) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int unconnected = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(unconnected, 0);
    int datagrams[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagrams), 0);
    // Duplicating and closing yields a number known to be free. Nothing else is opened before the
    // loop, and this case comes first in the table, so the number is not taken again.
    int notOpen = dup(pipeFds[0]);
    ASSERT_GE(notOpen, 0);
    close(notOpen);

    struct Case {
        int fd;
        const char* why;
    };
    const Case cases[] = {
        {notOpen, "not open"},
        {pipeFds[0], "neither a connected socket nor a terminal"},
        {unconnected, "not a connected stream socket"},
        {datagrams[0], "not a connected stream socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScopedEnv env("DOOR_COM3", ("fd:" + std::to_string(c.fd)).c_str());
        std::string reason;
        EXPECT_FALSE(openCallerLine(3, &reason));
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        EXPECT_NE(reason.find("DOOR_COM3"), std::string::npos) << reason;
    }
    for (int fd : {pipeFds[0], pipeFds[1], unconnected, datagrams[0], datagrams[1]}) close(fd);
}

TEST(OpenCallerLine, AnInheritedTtyIsRawForTheCallAndGivenBackAfter) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    // The terminal has to start in line mode, or the check for raw mode below would prove nothing.
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    {
        ScopedEnv env("DOOR_COM1", ("fd:" + std::to_string(slave)).c_str());
        auto line = openCallerLine(1);
        ASSERT_TRUE(line);
        termios during{};
        tcgetattr(slave, &during);
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(during.c_oflag & OPOST, 0u);
        line->send("raw\n");
        line->flush();
        // With output processing off the newline arrives alone; otherwise the terminal would
        // normally turn it into a carriage return and newline.
        EXPECT_EQ(readFar(master), "raw\n");
        EXPECT_TRUE(line->carrier());
    }
    // The line was destroyed at the end of the block, so these are the settings it left behind.
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(master);
    close(slave);
}

TEST(OpenCallerLine, ADevicePathOpensTheDevice) {
    int master, slave;
    char name[256];
    // openpty fills name with the path of the slave side, which serves as the device to open.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    {
        ScopedEnv env("DOOR_COM1", name);
        std::string reason;
        auto line = openCallerLine(1, &reason);
        ASSERT_TRUE(line) << reason;
        line->send("modem");
        line->flush();
        EXPECT_EQ(readFar(master), "modem");
    }
    close(master);
    close(slave);
}

TEST(OpenCallerLine, AMissingDeviceOrABadValueIsNoLine) {
    {
        // This relies on the host having no such serial device; the reason must show the default
        // path that was tried.
        ScopedEnv env("DOOR_COM200", nullptr);  // default: /dev/ttyS199
        std::string reason;
        EXPECT_FALSE(openCallerLine(200, &reason));
        EXPECT_NE(reason.find("/dev/ttyS199"), std::string::npos) << reason;
    }
    {
        ScopedEnv env("DOOR_COM1", "fd:one");
        std::string reason;
        EXPECT_FALSE(openCallerLine(1, &reason));
        EXPECT_NE(reason.find("fd:one"), std::string::npos) << reason;
    }
}

// A caller on a terminal gets its colours reset when the line goes, and a
// new line unless the door's last byte ended one; a socket gets nothing.
TEST(OpenCallerLine, ATerminalIsLeftInItsOwnColoursOnALineOfItsOwn) {
    struct Case {
        const char* sent;
        std::string atTheEnd;
    };
    for (const Case& c : {Case{"\x1b[1;37mbye", "\x1b[0m\r\n"}, Case{"bye\r\n", "\x1b[0m"}}) {
        SCOPED_TRACE(c.sent);
        int master, slave;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        {
            ScopedEnv env("DOOR_COM1", ("fd:" + std::to_string(slave)).c_str());
            auto line = openCallerLine(1);
            ASSERT_TRUE(line);
            // There is no flush: the text must still reach the terminal by the time the line is
            // destroyed, ahead of the colour reset.
            line->send(c.sent);
        }
        EXPECT_EQ(readFar(master), c.sent + c.atTheEnd);
        close(master);
        close(slave);
    }
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    {
        ScopedEnv env("DOOR_COM1", ("fd:" + std::to_string(fds[0])).c_str());
        auto line = openCallerLine(1);
        ASSERT_TRUE(line);
        line->send("\x1b[1;37mbye");
    }
    // The whole text is compared, so a reset or newline added for a socket would fail here.
    EXPECT_EQ(readFar(fds[1]), "\x1b[1;37mbye");
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace marq::platform
