// The caller's line on a connected socket that speaks Telnet
// (DOOR_COM<n>=telnet:N): the socket line below, with Telnet's framing
// taken off what arrives and put on what goes (telnet_filter.h). Carrier
// and hang-up are the socket's.
#pragma once

#include "platform/line_decorator.h"
#include "platform/telnet_filter.h"

namespace marq::platform {

class TelnetLine final : public LineDecorator {
public:
    using LineDecorator::LineDecorator;

    void send(std::string_view bytes) override;
    void flush() override;
    // True once a data byte has come; commands that arrive are taken off
    // (and answered) on the way.
    bool charReady() override;
    std::uint8_t receive() override;
    void purgeOutput() override;
    void purgeInput() override;

private:
    void sendReplies();

    TelnetFilter filter_;
    TelnetEncoder encoder_;
    std::string framed_;
};

}  // namespace marq::platform
