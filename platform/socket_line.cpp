#include "platform/socket_line.h"

#include <sys/socket.h>

namespace marq::platform {

void SocketLine::setDtr(bool raise) {
    if (raise || lost()) return;
    // What was sent before the hang-up still goes out: shutdown() sends the
    // end of the connection after the bytes already handed to the kernel.
    flush();
    shutdown(inFd_, SHUT_RDWR);
    markLost();
}

}  // namespace marq::platform
