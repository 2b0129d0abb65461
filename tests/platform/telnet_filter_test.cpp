/*
 * Covers telnet framing in both directions: the filter takes commands, escapes and the second byte
 * of an Enter out of the received stream and forms replies, the encoder escapes what is sent, and
 * TelnetLine joins the two over a socket. Filter and encoder are first driven alone, with one
 * expected result for input given whole and given byte by byte, because both keep state between
 * calls. The line tests then play the caller on the far end of a socket pair.
 */
#include "platform/telnet_filter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/byte_spelling.h"
#include "line_test_support.h"
#include "platform/socket_line.h"
#include "platform/telnet_line.h"

namespace marq::platform {
namespace {

using marq::testing::bytes;
using marq::testing::readFar;

const std::string kIac = bytes({255});
// Builds a command after the telnet escape byte 255: iac({251, 0x99}) is 255 251 153, an offer
// (WILL) of option 0x99. iac({255}) gives 255 255, which stands for one FFh of data.
std::string iac(std::initializer_list<int> rest) { return kIac + bytes(rest); }

// Everything received, taken as it comes: all at once, or a byte at a time
// with what is ready taken after each byte (a command split at every byte
// across reads).
struct Filtered {
    std::string data;
    std::string replies;
};
// Takes nothing out until all the input is in, so data and replies have to queue up inside the
// filter in their order.
Filtered filterWhole(const std::string& in) {
    TelnetFilter f;
    for (char c : in) f.feed(static_cast<std::uint8_t>(c));
    Filtered out;
    while (f.hasData()) out.data.push_back(static_cast<char>(f.takeData()));
    out.replies = f.takeReplies();
    return out;
}
// One filter lives through the whole loop, as its state is what joins the parts of a split
// command. Replies are taken after each byte and appended, so one given twice would show up twice.
Filtered filterByteByByte(const std::string& in) {
    TelnetFilter f;
    Filtered out;
    for (char c : in) {
        f.feed(static_cast<std::uint8_t>(c));
        while (f.hasData()) out.data.push_back(static_cast<char>(f.takeData()));
        out.replies += f.takeReplies();
    }
    return out;
}

TEST(TelnetFilter, TakesCommandsOffTheReceivedStream) {
    struct Case {
        const char* what;
        std::string received;
        std::string data;
        std::string replies;
    };
    // A window size report: 250 opens the subnegotiation, 31 is the option, then come width 80 and
    // height 24 as two bytes each, high byte first, and 255 240 closes it.
    const std::string naws = iac({250, 31, 0, 80, 0, 24}) + iac({240});
    // A refusal answers in the opposite verb: WILL (251) gets DONT (254), and DO (253) gets WONT
    // (252). Literals such as "a\xff" "b" are split because a hex escape takes in every hex digit
    // after it, and b is one.
    const std::vector<Case> cases = {
        {"plain text", "tag line", "tag line", ""},
        {"an escaped FFh", "a" + iac({255}) + "b", "a\xff" "b", ""},
        {"a window size in the middle of typing", "ab" + naws + "c", "abc", ""},
        {"a doubled FFh inside a subnegotiation", "x" + iac({250, 31, 0, 255, 255, 0, 24}) + iac({240}) + "y", "xy", ""},
        {"a terminal type with its text", iac({250, 24, 0}) + "XTERM" + iac({240}) + "k", "k", ""},
        {"a subnegotiation broken off by a command",
         iac({250, 24, 0}) + "VT" + iac({251, 0x99}) + "z", "z", iac({254, 0x99})},
        {"NOP, AYT, GA, data mark, break, erase line",
         "1" + iac({241}) + "2" + iac({246}) + iac({249}) + iac({242}) + iac({243}) + iac({248}) + "3", "123", ""},
        {"erase character is the caller's Backspace", "abc" + iac({247}) + "d", "abc\bd", ""},
        {"erase character right after a CR", "a\r" + iac({247}), "a\r\b", ""},
        {"an unknown option offered is refused", iac({251, 0x99}), "", iac({254, 0x99})},
        {"an unknown option asked for is refused", iac({253, 0x99}), "", iac({252, 0x99})},
        {"a refusal is given once per option and direction",
         iac({251, 0x99}) + iac({251, 0x99}) + iac({253, 0x99}) + iac({253, 0x99}),
         "", iac({254, 0x99}) + iac({252, 0x99})},
        {"session options the BBS agreed are left alone",
         iac({251, 31}) + iac({251, 24}) + iac({251, 0}) + iac({251, 3}) + iac({253, 1}) + iac({253, 3}) +
             iac({253, 0}) + "ok",
         "ok", ""},
        {"WONT and DONT are never answered", iac({252, 1}) + iac({254, 3}) + iac({252, 0x99}) + iac({254, 0x99}), "", ""},
        {"ECHO offered by the caller is refused", iac({251, 1}), "", iac({254, 1})},
        {"CR NUL is one CR", "a\r" + bytes({0}) + "b", "a\rb", ""},
        {"CR LF is one CR", "a\r\nb", "a\rb", ""},
        {"a CR before other text stays with it", "\rx\r\r\n", "\rx\r\r", ""},
        {"an escaped FFh after a CR", "\r" + iac({255}), "\r\xff", ""},
        {"a NUL or LF without a CR is data", std::string("a\nb\0c", 5), std::string("a\nb\0c", 5), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Filtered& got : {filterWhole(c.received), filterByteByByte(c.received)}) {
            EXPECT_EQ(got.data, c.data);
            EXPECT_EQ(got.replies, c.replies);
        }
    }
}

// When a CR ends a read, nothing tells yet whether an LF or NUL will follow, and waiting for it
// would hold the caller's Enter back until the next key. The filter therefore has to remember the
// CR across the two reads.
TEST(TelnetFilter, ACrAtTheEndOfAReadIsEnterAtOnceAndItsLfIsDroppedLater) {
    TelnetFilter f;
    for (char c : std::string("ok\r")) f.feed(static_cast<std::uint8_t>(c));
    std::string now;
    while (f.hasData()) now.push_back(static_cast<char>(f.takeData()));
    EXPECT_EQ(now, "ok\r");
    for (char c : std::string("\nnext")) f.feed(static_cast<std::uint8_t>(c));
    std::string later;
    while (f.hasData()) later.push_back(static_cast<char>(f.takeData()));
    EXPECT_EQ(later, "next");
}

TEST(TelnetFilter, APurgeDropsDataButNotAHalfReadCommand) {
    TelnetFilter f;
    for (char c : "abc" + iac({250, 31, 0})) f.feed(static_cast<std::uint8_t>(c));
    f.dropData();
    EXPECT_FALSE(f.hasData());
    EXPECT_TRUE(f.pending());
    // Had the purge forgotten the open subnegotiation, its remaining bytes would count as typing
    // and 80 would come out as P before the d.
    for (char c : bytes({80, 0, 24}) + iac({240}) + "d") f.feed(static_cast<std::uint8_t>(c));
    EXPECT_EQ(f.takeData(), 'd');
    EXPECT_FALSE(f.pending());
}

// What follows a CR decides its form, so the encoder must carry it over between calls, and
// finish() settles one with nothing after it as CR NUL. In "\r\r\n" the first CR is followed by
// another CR and gets a NUL, while the second goes out with its LF.
TEST(TelnetEncoder, DoublesFfAndSendsALoneCrAsCrNul) {
    struct Case {
        std::string sent;
        std::string framed;  // after a finish()
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"a\xff" "b\xff", "a\xff\xff" "b\xff\xff"},
        {"line\r\n", "line\r\n"},
        {"\rback", "\r" + bytes({0}) + "back"},
        {"end\r", "end\r" + bytes({0})},
        {"\r\r\n", "\r" + bytes({0}) + "\r\n"},
        {"\xff\r\xff", "\xff\xff\r" + bytes({0}) + "\xff\xff"},
        {"\n", "\n"},
    };
    for (const Case& c : cases) {
        // Printed in escaped form, since the cases hold control bytes and FFh.
        SCOPED_TRACE(::testing::PrintToString(c.sent));
        std::string whole;
        TelnetEncoder e;
        e.encode(c.sent, whole);
        e.finish(whole);
        EXPECT_EQ(whole, c.framed);
        // The door sends a byte per call: a CR waits for the next call.
        std::string split;
        TelnetEncoder s;
        for (char ch : c.sent) s.encode(std::string(1, ch), split);
        s.finish(split);
        EXPECT_EQ(split, c.framed);
    }
}

// The line under test sits on fds[0], and the test reads and writes fds[1] as the caller.
class TelnetLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        line = std::make_unique<TelnetLine>(std::make_unique<SocketLine>(fds[0]));
    }
    void TearDown() override {
        // The line goes first, while the descriptor it was built on is still open.
        line.reset();
        close(fds[0]);
        close(fds[1]);
    }
    void peerSends(const std::string& s) { ASSERT_EQ(write(fds[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    // Stops when no data is ready, so a command that yields none gives an empty string. No wait is
    // needed: what was written to one end of the local pair can be read at the other at once.
    std::string received() {
        std::string got;
        while (line->charReady()) got.push_back(static_cast<char>(line->receive()));
        return got;
    }

    int fds[2] = {-1, -1};
    std::unique_ptr<TelnetLine> line;
};

TEST_F(TelnetLineTest, ACommandSplitAcrossReadsNeverReachesTheDoor) {
    // Of these sixteen bytes five are data: a, b, c, one FFh from the doubled pair, and the CR
    // without its NUL.
    const std::string typed = "ab" + iac({250, 31, 0, 132, 0, 43}) + iac({240}) + "c" + iac({255}) + "\r" + bytes({0});
    std::string got;
    for (char c : typed) {
        peerSends(std::string(1, c));
        got += received();
    }
    EXPECT_EQ(got, "abc\xff\r");
    EXPECT_FALSE(line->charReady());
}

TEST_F(TelnetLineTest, RepliesGoOutWithTheNextFlushAfterAWaitingCr) {
    line->send("x\r");
    peerSends(iac({253, 0x99}) + "k");
    // Reading the k also takes in the DO in front of it, so the refusal is waiting when the next
    // bytes are sent. Put between the CR and its LF it would break the pair, hence the LF goes out
    // alone after it.
    EXPECT_EQ(received(), "k");
    line->send("\n\xff");
    line->flush();
    // The CR could not wait for the reply: it went as CR NUL before it.
    EXPECT_EQ(readFar(fds[1]), "x\r" + bytes({0}) + iac({252, 0x99}) + "\n\xff\xff");
}

TEST_F(TelnetLineTest, APurgeDropsWhatArrivedAndCarrierIsTheSockets) {
    peerSends("typed ahead");
    // Makes sure that there is something to purge, or the check after it would prove nothing.
    ASSERT_TRUE(line->charReady());
    line->purgeInput();
    EXPECT_FALSE(line->charReady());
    EXPECT_TRUE(line->carrier());
    // Ends only the caller's sending side: the line meets end of file although fds[1] is still
    // open, and that alone must drop the carrier.
    shutdown(fds[1], SHUT_WR);
    EXPECT_FALSE(line->carrier());
}

}  // namespace
}  // namespace marq::platform
