#include "platform/serial_device_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "line_test_support.h"

namespace marq::platform {
namespace {

using marq::testing::readFar;

// A pty stands in for the modem: the line opens the slave by its path, the
// test plays the far end on the master and inspects the settings through
// a slave descriptor of its own.
class PtyDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
    }
    void TearDown() override {
        if (master_ >= 0) close(master_);
        close(slave_);
    }
    std::unique_ptr<SerialDeviceLine> open() {
        std::string reason;
        auto line = SerialDeviceLine::open(path_, &reason);
        EXPECT_TRUE(line) << reason;
        return line;
    }
    termios settings() const {
        termios t{};
        EXPECT_EQ(tcgetattr(slave_, &t), 0);
        return t;
    }
    void closeMaster() {
        close(master_);
        master_ = -1;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

TEST_F(PtyDeviceTest, OpeningMakesTheLineRawAndLeavesCarrierAndDtrToTheDoor) {
    auto line = open();
    ASSERT_TRUE(line);
    termios t = settings();
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    // The open's O_NONBLOCK is gone: child programs inherit the descriptor.
    EXPECT_EQ(fcntl(line->inputFd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_FALSE(line->hasModemLines());
}

struct LineCase {
    std::uint32_t speed;
    int dataBits;
    char parity;
    int stopBits;
    speed_t constant;
    tcflag_t size;
    tcflag_t parityBits;
    bool twoStop;
};
const LineCase kLineCases[] = {
    {2400, 8, 'N', 1, B2400, CS8, 0, false},
    {9600, 7, 'E', 2, B9600, CS7, PARENB, true},
    {300, 5, 'o', 1, B300, CS5, PARENB | PARODD, false},
    {38400, 6, 'e', 1, B38400, CS6, PARENB, false},
    {115200, 8, 'n', 1, B115200, CS8, 0, false},
};

TEST(LineSettings, SpeedAndFramingGoIntoTheTermiosFlags) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.speed);
        termios t{};
        cfsetospeed(&t, B1200);
        t.c_cflag |= CS8 | PARENB | PARODD | CSTOPB | HUPCL;
        t.c_lflag |= ICANON | ECHO;
        applyLineSettings(t, c.speed, c.dataBits, c.parity, c.stopBits);
        EXPECT_EQ(cfgetospeed(&t), c.constant);
        EXPECT_EQ(cfgetispeed(&t), c.constant);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parityBits);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_EQ(t.c_cflag & HUPCL, 0u);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    }
    // Values the line has no setting for keep the ones it has.
    termios t{};
    applyLineSettings(t, 2400, 7, 'O', 2);
    applyLineSettings(t, 14400, 9, 'M', 3);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB | PARODD));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
}

TEST_F(PtyDeviceTest, SetLineReachesTheDevice) {
    // The pty driver keeps CS8 without parity whatever it is asked; speed,
    // stop bits and the rest of the flags it takes.
    auto line = open();
    ASSERT_TRUE(line);
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.speed);
        line->setLine(c.speed, c.dataBits, c.parity, c.stopBits);
        termios t = settings();
        EXPECT_EQ(cfgetospeed(&t), c.constant);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        EXPECT_EQ(t.c_cflag & HUPCL, 0u);
        EXPECT_EQ(t.c_lflag & ICANON, 0u);
    }
}

TEST_F(PtyDeviceTest, BytesPassUnchangedBothWays) {
    auto line = open();
    ASSERT_TRUE(line);
    line->send("a\nb\r\n\x1b[0m");
    EXPECT_EQ(readFar(master_, 20, 20), "");
    line->flush();
    EXPECT_EQ(readFar(master_), "a\nb\r\n\x1b[0m");

    ASSERT_EQ(write(master_, "x\r\x03\x11", 4), 4);
    std::string got;
    // The pty passes the bytes on in its own time: wait for them, not for a
    // count of turns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        if (line->charReady())
            got.push_back(static_cast<char>(line->receive()));
        else
            usleep(1000);
    }
    EXPECT_EQ(got, "x\r\x03\x11");  // no CR to LF, no ^C signal, no XON eaten
}

TEST_F(PtyDeviceTest, WithoutModemLinesCarrierIsTheOtherEndBeingOpen) {
    auto line = open();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->carrier());
    line->setDtr(false);  // no DTR on a pty: nothing happens
    line->setDtr(true);
    EXPECT_TRUE(line->carrier());
    closeMaster();
    EXPECT_FALSE(line->carrier());
    line->send("into the void");
    line->flush();
    EXPECT_FALSE(line->carrier());
    EXPECT_EQ(line->queuedBytes(), 0u);
}

TEST(SerialDeviceOpen, FailsWithAReasonForAMissingDeviceOrAPlainFile) {
    std::string reason;
    EXPECT_FALSE(SerialDeviceLine::open("/nonexistent/ttyS7", &reason));
    EXPECT_NE(reason.find("/nonexistent/ttyS7"), std::string::npos) << reason;

    char file[] = "/tmp/marq-not-a-tty-XXXXXX";
    int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    reason.clear();
    EXPECT_FALSE(SerialDeviceLine::open(file, &reason));
    EXPECT_NE(reason.find("not a serial device"), std::string::npos) << reason;
    unlink(file);
}

}  // namespace
}  // namespace marq::platform
