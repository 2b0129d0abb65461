// A caller line that works on another one: every operation goes through to
// the line below, and a decorator overrides the ones whose bytes it changes
// (Telnet's framing, the caller's character set).
#pragma once

#include <memory>

#include "platform/caller_line.h"

namespace marq::platform {

class LineDecorator : public CallerLine {
public:
    explicit LineDecorator(std::unique_ptr<CallerLine> inner) : inner_(std::move(inner)) {}

    void setLine(std::uint32_t speed, int dataBits, char parity, int stopBits) override {
        inner_->setLine(speed, dataBits, parity, stopBits);
    }
    void send(std::string_view bytes) override { inner_->send(bytes); }
    void flush() override { inner_->flush(); }
    bool charReady() override { return inner_->charReady(); }
    std::uint8_t receive() override { return inner_->receive(); }
    bool carrier() override { return inner_->carrier(); }
    void setDtr(bool raise) override { inner_->setDtr(raise); }
    void purgeOutput() override { inner_->purgeOutput(); }
    void purgeInput() override { inner_->purgeInput(); }
    int inputFd() const override { return inner_->inputFd(); }
    bool closed() const override { return inner_->closed(); }

    CallerLine& inner() { return *inner_; }

private:
    std::unique_ptr<CallerLine> inner_;
};

}  // namespace marq::platform
