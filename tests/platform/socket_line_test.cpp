/*
 * Drives a line over one end of a connected local socket pair while the test plays the caller on
 * the other end. Output collects in the line's queue with send() and is written by flush(); input
 * is pulled in when charReady() looks for it and handed out by receive(). A closed peer, a peer
 * that stops reading or a lowered DTR ends the carrier, after which the queue is empty. The line
 * only borrows its descriptor, so the tests close both ends themselves.
 */
#include "platform/socket_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "line_test_support.h"

namespace marq::platform {
namespace {

using marq::testing::readFar;

class SocketLineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    // The -1 keeps TearDown from closing the same number twice, which could by then belong to
    // another descriptor.
    void closePeer() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    int lineFd() const { return fds_[0]; }
    int peer() const { return fds_[1]; }

    int fds_[2] = {-1, -1};
};

TEST_F(SocketLineTest, BytesGoBothWaysAndOutputWaitsForFlush) {
    SocketLine line(lineFd());
    line.send("hello, ");
    line.send("caller");
    EXPECT_EQ(readFar(peer(), 20, 20), "");
    // The queue counts bytes across sends: 7 for "hello, " and 6 for "caller".
    EXPECT_EQ(line.queuedBytes(), 13u);
    line.flush();
    EXPECT_EQ(readFar(peer()), "hello, caller");

    EXPECT_FALSE(line.charReady());
    // With nothing waiting, receive() returns 0 at once instead of blocking. A received NUL would
    // look the same, so callers ask charReady() first.
    EXPECT_EQ(line.receive(), 0);
    ASSERT_EQ(write(peer(), "ab\xfe", 3), 3);
    std::string got;
    while (line.charReady()) got.push_back(static_cast<char>(line.receive()));
    EXPECT_EQ(got, "ab\xfe");
    EXPECT_EQ(line.inputFd(), lineFd());
}

TEST(SocketLineWrites, AThousandSendsGoOutInOneWrite) {
    // A sequenced-packet socket keeps the boundary of every write, so the
    // far end sees how many writes the flush took.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    {
        SocketLine line(fds[0]);
        for (int i = 0; i < 1000; ++i) line.send(std::string(1, static_cast<char>('0' + i % 10)));
        char buffer[4096];
        EXPECT_EQ(recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT), -1);
        line.flush();
        ssize_t first = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT);
        EXPECT_EQ(first, 1000);
        EXPECT_EQ(recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT), -1) << "a second write";
    }
    close(fds[0]);
    close(fds[1]);
}

TEST_F(SocketLineTest, AFlushLargerThanTheSocketBufferWaitsForTheReader) {
    int small = 4096;
    // A small send buffer makes the 2 MiB flush run into a full socket many times, so partial
    // writes and waiting are both exercised.
    setsockopt(lineFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string data(2 * 1024 * 1024, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0 but index
    // 256 gives 1793, which is 1 as a byte. A lost or doubled block of that size therefore shows.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);

    std::string received;
    // The reader must run before the sends, as flush() cannot finish until someone drains the
    // socket. Only the thread touches received until join().
    std::thread reader([&] {
        char buffer[8192];
        while (received.size() < data.size()) {
            ssize_t n = read(peer(), buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    SocketLine line(lineFd());
    for (std::size_t i = 0; i < data.size(); i += 1000) line.send(std::string_view(data).substr(i, 1000));
    line.flush();
    reader.join();
    EXPECT_TRUE(line.carrier());
    EXPECT_EQ(line.queuedBytes(), 0u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 2 MiB strings.
    EXPECT_TRUE(received == data) << "received " << received.size() << " of " << data.size() << " bytes";
}

TEST_F(SocketLineTest, CarrierDropsWhenThePeerClosesEvenWithUnreadBytes) {
    SocketLine line(lineFd());
    EXPECT_TRUE(line.carrier());
    ASSERT_EQ(write(peer(), "xy", 2), 2);
    EXPECT_TRUE(line.carrier());
    closePeer();
    EXPECT_FALSE(line.carrier());
    // The check took none of the caller's bytes.
    ASSERT_TRUE(line.charReady());
    EXPECT_EQ(line.receive(), 'x');
    EXPECT_EQ(line.receive(), 'y');
    EXPECT_FALSE(line.charReady());
}

TEST_F(SocketLineTest, WritingToAClosedPeerDropsTheBytesAndTheCarrier) {
    SocketLine line(lineFd());
    closePeer();
    // No SIGPIPE: the test program would die of it.
    for (int i = 0; i < 3; ++i) {
        line.send(std::string(100000, 'z'));
        line.flush();
    }
    EXPECT_FALSE(line.carrier());
    EXPECT_EQ(line.queuedBytes(), 0u);
    // A line without carrier discards new output on the spot, so a door that goes on writing
    // cannot grow the queue.
    line.send("more");
    EXPECT_EQ(line.queuedBytes(), 0u);
}

TEST_F(SocketLineTest, DtrLowSendsWhatIsQueuedAndShutsTheConnection) {
    SocketLine line(lineFd());
    line.send("bye");
    line.setDtr(false);
    EXPECT_FALSE(line.carrier());
    EXPECT_EQ(readFar(peer()), "bye");
    char c;
    EXPECT_EQ(read(peer(), &c, 1), 0) << "the peer sees the end of the connection";
    // Raising DTR again does not revive a connection that was shut down.
    line.setDtr(true);
    EXPECT_FALSE(line.carrier());
}

TEST_F(SocketLineTest, PurgesDropWhatIsBufferedAndKeepTheLine) {
    SocketLine line(lineFd());
    ASSERT_EQ(write(peer(), "typed ahead", 11), 11);
    ASSERT_TRUE(line.charReady());  // part of it is in the line's own buffer now
    // The purge has to clear both the line's own buffer and what the socket still holds, or the
    // rest of the typing would turn up at the next charReady().
    line.purgeInput();
    EXPECT_FALSE(line.charReady());
    EXPECT_TRUE(line.carrier());
    ASSERT_EQ(write(peer(), "k", 1), 1);
    ASSERT_TRUE(line.charReady());
    EXPECT_EQ(line.receive(), 'k');

    line.send("never seen");
    line.purgeOutput();
    line.flush();
    EXPECT_EQ(readFar(peer(), 20, 20), "");
}

TEST_F(SocketLineTest, APeerThatReadsNothingLosesTheLineAfterTheStallLimit) {
    SocketLine line(lineFd());
    line.setStallLimitMs(50);
    line.send(std::string(8 * 1024 * 1024, 'q'));  // passes the queue limit: written at once
    line.flush();
    EXPECT_FALSE(line.carrier());
    EXPECT_EQ(line.queuedBytes(), 0u);
}

TEST_F(SocketLineTest, TheLineFlushesOnItsWayOutAndLeavesTheDescriptorOpen) {
    {
        SocketLine line(lineFd());
        line.send("last words");
    }
    // The destructor did the flush; nothing here called it.
    EXPECT_EQ(readFar(peer()), "last words");
    EXPECT_NE(fcntl(lineFd(), F_GETFD), -1);
}

}  // namespace
}  // namespace marq::platform
