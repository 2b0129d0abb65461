// The caller's line on one or two descriptors: the common part of every
// line (serial device, inherited socket or tty, standard input and output).
//
// Output is queued and written in flush(), in as few writes as the
// descriptor takes. A line whose other end has gone (hang-up, EIO, a closed
// connection, a reader that went away) is "lost": bytes for it are dropped
// and carrier() says false, so that the carrier watch ends the call in its
// own way instead of the program failing in a write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/caller_line.h"
#include "platform/descriptor_io.h"

namespace marq::platform {

class DescriptorLine : public CallerLine {
public:
    // A flush that makes no progress for this long gives the line up: a
    // caller whose end takes no byte for a minute is not coming back, and a
    // door stuck in a write would run none of its watchdogs.
    static constexpr int kDefaultStallLimitMs = 60000;
    // Queued bytes beyond this are written at once rather than held for the
    // next wait, so that a long display file does not pile up in memory.
    static constexpr std::size_t kQueueLimit = 64 * 1024;

    // inFd and outFd may be the same descriptor. With ownsDescriptors the
    // line closes them when it goes; an inherited descriptor stays open.
    DescriptorLine(int inFd, int outFd, bool ownsDescriptors);
    ~DescriptorLine() override;
    DescriptorLine(const DescriptorLine&) = delete;
    DescriptorLine& operator=(const DescriptorLine&) = delete;

    // Only a serial device takes line parameters.
    void setLine(std::uint32_t, int, char, int) override {}
    void send(std::string_view bytes) override;
    void flush() override;
    bool charReady() override;
    std::uint8_t receive() override;
    // The other end is still there: no hang-up, no error, no closed peer.
    bool carrier() override;
    // A line without modem control has no DTR.
    void setDtr(bool) override {}
    void purgeOutput() override;
    void purgeInput() override;
    // Once the line is lost, its descriptor stops being one to wait on: at
    // end of file it would wake every wait at once.
    int inputFd() const override { return lost_ ? -1 : inFd_; }
    bool closed() const override { return lost_; }

    std::size_t queuedBytes() const { return out_.size(); }
    bool lost() const { return lost_; }
    void setStallLimitMs(int ms) { stallLimitMs_ = ms; }

protected:
    void markLost();
    int inFd_;
    int outFd_;
    DescriptorKind inKind_;
    DescriptorKind outKind_;

private:
    // Reads what has arrived into the input buffer; false when nothing did.
    bool fillInput();

    bool ownsDescriptors_;
    bool lost_ = false;
    int stallLimitMs_ = kDefaultStallLimitMs;
    std::string out_;
    std::string in_;
    std::size_t inPos_ = 0;
};

}  // namespace marq::platform
