// Writing a whole buffer to a descriptor.
#pragma once

#include <string_view>

namespace marq::platform {

// Writes all bytes, in as few write(2) calls as the descriptor takes. A
// short write goes on with the rest; EINTR is retried; EAGAIN (the
// descriptor shares a non-blocking open file with another one, as a
// terminal's standard input and output do) waits in poll(2) until it takes
// more. Returns false when the descriptor fails for good.
bool writeAll(int fd, std::string_view bytes);

// The same with write(2) alone, for use at the end of a signal: no poll, no
// allocation; gives up on anything but EINTR.
void writeAllSignalSafe(int fd, const char* bytes, std::size_t size);

}  // namespace marq::platform
