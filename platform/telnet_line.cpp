#include "platform/telnet_line.h"

namespace marq::platform {

void TelnetLine::send(std::string_view bytes) {
    framed_.clear();
    encoder_.encode(bytes, framed_);
    if (!framed_.empty()) inner().send(framed_);
}

void TelnetLine::flush() {
    framed_.clear();
    encoder_.finish(framed_);
    if (!framed_.empty()) inner().send(framed_);
    inner().flush();
}

bool TelnetLine::charReady() {
    while (!filter_.hasData() && inner().charReady()) {
        filter_.feed(inner().receive());
        sendReplies();
    }
    return filter_.hasData();
}

std::uint8_t TelnetLine::receive() { return charReady() ? filter_.takeData() : 0; }

void TelnetLine::purgeOutput() {
    encoder_.reset();
    inner().purgeOutput();
}

void TelnetLine::purgeInput() {
    filter_.dropData();
    inner().purgeInput();
}

void TelnetLine::sendReplies() {
    const std::string replies = filter_.takeReplies();
    if (replies.empty()) return;
    // A CR that waits for its next byte goes first, as CR NUL: a command
    // must not come between a CR and what follows it.
    framed_.clear();
    encoder_.finish(framed_);
    framed_ += replies;
    inner().send(framed_);
}

}  // namespace marq::platform
