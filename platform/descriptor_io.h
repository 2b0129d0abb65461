// System calls on the descriptors of the caller's line, with the guards the
// line needs: no SIGPIPE, no waiting where the line must not wait, and one
// answer to "has the other end gone".
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace marq::platform {

enum class DescriptorKind {
    Socket,    // send/recv with per-call flags
    Terminal,  // a tty: termios, tcflush
    Other,     // a pipe, a FIFO, a file
};

DescriptorKind descriptorKindOf(int fd);

// True when fd is an open descriptor.
bool descriptorIsOpen(int fd);

// Reads what is there without waiting: > 0 bytes read, 0 the other end has
// closed, -1 with errno (EAGAIN when nothing is there). A descriptor that is
// not a socket is polled first, so an inherited blocking descriptor (whose
// file status flags are shared with the BBS and with child programs, and so
// are left alone) does not block the read.
ssize_t readAvailable(int fd, DescriptorKind kind, char* buffer, std::size_t size);

// One write that never raises SIGPIPE: sockets use MSG_NOSIGNAL (and
// MSG_DONTWAIT); for a pipe whose reader has gone, SIGPIPE is blocked around
// the write and a SIGPIPE the write raised is taken off the pending set
// before the mask is put back, so neither the disposition nor the mask a child
// program inherits is changed. A descriptor that is not a socket is written
// at most kChunk bytes at a time, after poll has said it takes bytes, so that
// a blocking pipe never holds the write (a pipe that polls writable has room
// for that much); a blocking tty may still hold it until its output buffer
// has taken the chunk, as a serial driver's transmit waits.
ssize_t writeWithoutSigpipe(int fd, DescriptorKind kind, const char* bytes, std::size_t size);

// Waits up to ms for fd to take bytes. False when the wait ran out or the
// descriptor reports an error or a hang-up (then hungUp is set).
bool waitWritable(int fd, int ms, bool& hungUp);

// The other end has gone: a hang-up or error on the descriptor, or, for a
// socket, the peer's end of the connection closed (POLLRDHUP), even while
// bytes it sent are still unread. Never consumes input.
bool peerHasGone(int fd, DescriptorKind kind, bool forOutput);

inline constexpr std::size_t kChunk = 4096;

}  // namespace marq::platform
