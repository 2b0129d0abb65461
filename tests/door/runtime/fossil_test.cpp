/*
 * Checks the layer between the door and the caller's line: the byte that packs speed, parity, stop
 * and data bits, the port operations, the hang-up dialogue and the opening of a line. Operations
 * go to whatever line the current platform services hold, so a fixture installs a scripted line,
 * while fossilInit puts a real one there itself. Fake clock and scripted line share one time,
 * which lets the hang-up tests compare exact milliseconds. Output is queued first and leaves on a
 * flush, so queued and sent text are checked apart.
 */
#include "door/runtime/fossil.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "door/run_reset.h"
#include "door/runtime/door_state.h"
#include "fakes/fake_clock.h"
#include "fakes/scripted_line.h"
#include "platform/services.h"

namespace marq {
namespace {

using testing::FakeClock;
using testing::ScriptedLine;
using Event = ScriptedLine::Event;

// The top three bits hold the speed, the next two the parity, then one bit for stop bits and two
// for data bits less five. 2400 8 N 1 is 101 00 0 11, or 0xA3; 600 6 O 2 is 011 01 1 01, or 0x6D.
TEST(FossilLineParameterByte, CarriesSpeedParityStopAndDataBits) {
    struct Case {
        std::uint32_t speed;
        int dataBits;
        char parity;
        int stopBits;
        std::uint8_t byte;
    };
    // Odd input still gives a byte: a speed without a code (14400, 1) takes the 19200 code 000,
    // parity X counts as none, 9 data bits end up as 00 and 3 stop bits as one.
    const Case cases[] = {
        {2400, 8, 'N', 1, 0xA3},  {9600, 7, 'E', 1, 0xFA},   {300, 8, 'N', 1, 0x43},
        {600, 6, 'o', 2, 0x6D},   {1200, 5, 'e', 1, 0x98},   {4800, 8, 'N', 2, 0xC7},
        {19200, 8, 'N', 1, 0x03}, {38400, 8, 'N', 1, 0x23},  {14400, 8, 'N', 1, 0x03},
        {1, 7, 'O', 1, 0x0A},     {9600, 8, 'X', 1, 0xE3},   {9600, 9, 'N', 3, 0xE0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        std::optional<std::uint8_t> b = fossilLineParameterByte(c.speed, c.dataBits, c.parity, c.stopBits);
        ASSERT_TRUE(b);
        EXPECT_EQ(*b, c.byte);
    }
    // Zero and anything above 38400 have no byte at all; 38401 tests the edge.
    for (std::uint32_t speed : {0u, 38401u, 57600u, 115200u, 4000000000u}) EXPECT_FALSE(fossilLineParameterByte(speed, 8, 'N', 1)) << speed;
}

// The way back from byte to parameters: 0xFE is 111 11 1 10, so 9600 baud, even parity, two stop
// bits and 7 data bits.
TEST(FossilLineParameterByte, ReadsBackAsTheParametersThePortGets) {
    auto p = fossilLineParametersOf(0xA3);
    EXPECT_EQ(p.speed, 2400u);
    EXPECT_EQ(p.dataBits, 8);
    EXPECT_EQ(p.parity, 'N');
    EXPECT_EQ(p.stopBits, 1);
    p = fossilLineParametersOf(0xFE);
    EXPECT_EQ(p.speed, 9600u);
    EXPECT_EQ(p.dataBits, 7);
    EXPECT_EQ(p.parity, 'E');
    EXPECT_EQ(p.stopBits, 2);
    p = fossilLineParametersOf(0x28);
    EXPECT_EQ(p.speed, 38400u);
    EXPECT_EQ(p.dataBits, 5);
    EXPECT_EQ(p.parity, 'O');
}

// The members must stay in this order: line_ is built on clock_, and services_ installs the
// addresses of both. The destructor's reset runs before the members go, so the scripted line is
// still installed while the state is cleared.
class FossilTest : public ::testing::Test {
protected:
    FossilTest() : line_(clock_), services_(makeServices()) { testing::resetRun(); }
    ~FossilTest() override { testing::resetRun(); }

    platform::Services makeServices() {
        platform::Services s;
        s.clock = &clock_;
        s.line = &line_;
        return s;
    }

    FakeClock clock_;
    ScriptedLine line_;
    platform::ScopedServices services_;
};

// The parameters pass through the byte on their way, which is why 'n' arrives as N. The last two
// calls have no byte and leave no event.
TEST_F(FossilTest, SetLineGivesThePortWhatTheByteCarries) {
    fossilSetLine(0, 2400, 8, 'n', 1);
    fossilSetLine(0, 14400, 7, 'E', 2);  // no code for 14400: 19200
    fossilSetLine(0, 57600, 8, 'N', 1);  // above 38400: the port keeps its rate
    fossilSetLine(0, 0, 8, 'N', 1);
    EXPECT_EQ(line_.eventNames(), (std::vector<std::string>{"line 2400 8 N 1", "line 19200 7 E 2"}));
}

TEST_F(FossilTest, OperationsReachTheInstalledLine) {
    fossilSend(0, 'A');
    fossilSendText(0, "\xfe text");
    EXPECT_EQ(line_.queued(), "A\xfe text");
    EXPECT_EQ(line_.sent(), "");

    EXPECT_FALSE(fossilCharReady(0));
    // The literal is split because b is a hex digit and would otherwise join the escape.
    line_.type("\x1b" "b");
    ASSERT_TRUE(fossilCharReady(0));
    EXPECT_EQ(fossilReceive(0), 0x1B);
    EXPECT_EQ(fossilReceive(0), 'b');
    EXPECT_FALSE(fossilCharReady(0));

    EXPECT_TRUE(fossilCarrier(0));
    line_.setCarrier(false);
    EXPECT_FALSE(fossilCarrier(0));

    // Gives the input purge something to drop; the output queued at the start is still there for
    // the other one.
    line_.type("x");
    fossilPurgeOutput(0);
    fossilPurgeInput(0);
    fossilSetDtr(0, false);
    fossilSetDtr(0, true);
    EXPECT_EQ(line_.queued(), "");
    EXPECT_FALSE(fossilCharReady(0));
    EXPECT_EQ(line_.eventNames(), (std::vector<std::string>{"purge output", "purge input", "dtr low", "dtr high"}));
}

// The wait takes its full 55 ms although 'k' arrives in it: 55 + 944 is 999, so 't' is not there
// yet, and one more millisecond reaches 1000.
TEST_F(FossilTest, TheScriptedCallerTypesWhileTheDoorWaits) {
    line_.typeOnWait("k");
    line_.typeAt(1000, "t");
    EXPECT_FALSE(fossilCharReady(0));
    clock_.waitForInput(55);
    ASSERT_TRUE(fossilCharReady(0));
    EXPECT_EQ(fossilReceive(0), 'k');
    clock_.sleepMs(944);
    EXPECT_FALSE(fossilCharReady(0));
    clock_.sleepMs(1);
    ASSERT_TRUE(fossilCharReady(0));
    EXPECT_EQ(fossilReceive(0), 't');
}

// With no line in the services, sending does nothing, receiving gives 0, and hangUp reports
// success because there is no carrier left to drop.
TEST(FossilWithoutLine, EveryOperationIsSafeAndThereIsNoCarrier) {
    FakeClock clock;
    platform::Services s;
    s.clock = &clock;
    platform::ScopedServices scoped(s);
    fossilSetLine(0, 2400, 8, 'N', 1);
    fossilSend(0, 'x');
    fossilSendText(0, "text");
    fossilSetDtr(0, false);
    fossilPurgeOutput(0);
    fossilPurgeInput(0);
    EXPECT_FALSE(fossilCharReady(0));
    EXPECT_EQ(fossilReceive(0), 0);
    EXPECT_FALSE(fossilCarrier(0));
    EXPECT_TRUE(hangUp());
}

// DTR stays low for 990 ms. Carrier is gone by then, so no escape text follows.
TEST_F(FossilTest, HangUpWhenTheModemDropsCarrierWithDtrSendsNothing) {
    line_.setCarrierFollowsDtr(true);
    EXPECT_TRUE(hangUp());
    EXPECT_EQ(line_.allSent(), "");
    EXPECT_EQ(line_.events(), (std::vector<Event>{{0, "dtr low"}, {990, "dtr high"}}));
    EXPECT_EQ(clock_.elapsedMs(), 990);
}

// Each round sends +++, waits 3000 ms, sends ATH0 and waits 3000 ms again. Three rounds after the
// 990 ms of DTR make 18990 ms, and the result is false.
TEST_F(FossilTest, HangUpGivesUpAfterThreeEscapesWhenCarrierStays) {
    doorState().comPort = 2;
    EXPECT_FALSE(hangUp());
    EXPECT_EQ(line_.allSent(), "+++ATH0\r\n+++ATH0\r\n+++ATH0\r\n");
    // Each text goes out before its wait, so the modem sees the guard time.
    const std::vector<Event> expected = {
        {0, "dtr low"},          {990, "dtr high"},
        {990, "flush +++"},      {3990, "flush ATH0\r\n"},
        {6990, "flush +++"},     {9990, "flush ATH0\r\n"},
        {12990, "flush +++"},    {15990, "flush ATH0\r\n"},
    };
    EXPECT_EQ(line_.events(), expected);
    EXPECT_EQ(clock_.elapsedMs(), 990 + 3 * 6000);
}

// The goodbye still queued goes out ahead of the escape, and one round is enough, so the time ends
// at 6990 ms.
TEST_F(FossilTest, HangUpStopsOnceTheModemObeys) {
    line_.setCarrierDropsOn("ATH0\r\n");
    line_.send("Goodbye!\r\n");
    EXPECT_TRUE(hangUp());
    EXPECT_EQ(line_.sent(), "Goodbye!\r\n+++ATH0\r\n");
    EXPECT_EQ(clock_.elapsedMs(), 990 + 6000);
}

// fossilInit opens the line named by DOOR_COM<port+1>; here an inherited
// socket, so that the test plays the caller.
class FossilInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        setenv("DOOR_COM1", ("fd:" + std::to_string(fds_[0])).c_str(), 1);
    }
    // Closes the line before the sockets under it, also when a test stopped at a failed assertion.
    void TearDown() override {
        fossilCloseLine();
        unsetenv("DOOR_COM1");
        unsetenv("DOOR_COM2");
        close(fds_[0]);
        close(fds_[1]);
    }
    // Reads until the other end has been quiet for 100 ms or is closed. This is real time, as the
    // fake clock has no hold over poll.
    std::string readPeer() {
        std::string got;
        char buffer[256];
        pollfd p{fds_[1], POLLIN, 0};
        while (poll(&p, 1, 100) > 0) {
            ssize_t n = read(fds_[1], buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    FakeClock clock_;
    int fds_[2] = {-1, -1};
};

// The services start without a line, so the one found afterwards is fossilInit's own. Closing it
// sends what is still queued: "see you" arrives without a flush by the test.
TEST_F(FossilInitTest, OpensInstallsAndKeepsTheLine) {
    platform::Services s;
    s.clock = &clock_;
    platform::ScopedServices scoped(s);
    ASSERT_TRUE(fossilInit(0)) << fossilInitError();
    platform::CallerLine* line = platform::services().line;
    ASSERT_NE(line, nullptr);
    fossilSendText(0, "welcome");
    platform::flushBeforeWait();
    EXPECT_EQ(readPeer(), "welcome");
    EXPECT_TRUE(fossilCarrier(0));

    // Again after a child program: the same line, not a second one.
    ASSERT_TRUE(fossilInit(0));
    EXPECT_EQ(platform::services().line, line);

    fossilSendText(0, "see you");
    fossilCloseLine();
    EXPECT_EQ(platform::services().line, nullptr);
    EXPECT_EQ(readPeer(), "see you");
}

// Port 1 reads DOOR_COM2, whose value has no number after "fd:". The failed open names the
// variable in its error and leaves the line already installed in place.
TEST_F(FossilInitTest, APortWhoseLineCannotBeOpenedHasNoDriver) {
    ScriptedLine scripted;
    platform::Services s;
    s.line = &scripted;
    platform::ScopedServices scoped(s);
    setenv("DOOR_COM2", "fd:nine", 1);
    EXPECT_FALSE(fossilInit(1));
    EXPECT_NE(fossilInitError().find("DOOR_COM2"), std::string::npos) << fossilInitError();
    EXPECT_EQ(platform::services().line, &scripted);
}

}  // namespace
}  // namespace marq
