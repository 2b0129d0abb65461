// A caller on a scripted line, for unit tests of everything that talks to
// the caller.
//
// What the caller types is queued: available at once (type), released one
// chunk per idle wait of the fake clock (typeOnWait, after attach), or
// released once the clock has reached a time (typeAt). Everything the door
// sends is captured, whether or not carrier is up: sent() is what has been
// flushed, queued() what still waits for the next flush. Carrier is set by
// the test; with carrierFollowsDtr, lowering DTR drops it, as a modem does.
// DTR changes, purges, line settings and flushes are logged with the clock's
// elapsed time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/caller_line.h"

namespace marq::testing {

class ScriptedLine final : public platform::CallerLine {
public:
    struct Event {
        std::int64_t atMs = 0;  // clock's elapsedMs(), 0 without a clock
        std::string what;       // "dtr low", "dtr high", "purge output", "purge input",
                                // "line 2400 8 N 1", "flush <bytes>"
        bool operator==(const Event&) const = default;
    };

    ScriptedLine() = default;
    // Times events by the clock and lets typeOnWait/typeAt use it. Sets the
    // clock's onWait hook, which releases the next typeOnWait chunk.
    // The clock must outlive the line, whose destructor takes the hook off.
    explicit ScriptedLine(FakeClock& clock) { attach(clock); }
    ~ScriptedLine() override;
    ScriptedLine(const ScriptedLine&) = delete;
    ScriptedLine& operator=(const ScriptedLine&) = delete;
    void attach(FakeClock& clock);

    // The caller types these bytes now.
    void type(std::string_view bytes);
    // The caller types these bytes during the next idle wait not yet given
    // a chunk (one chunk per wait, in order).
    void typeOnWait(std::string_view bytes);
    // The caller types these bytes once clock.elapsedMs() >= atMs.
    void typeAt(std::int64_t atMs, std::string_view bytes);
    // Releases the next typeOnWait chunk (the onWait hook calls this).
    void releaseOnWait();
    // Bytes typed and not yet received.
    std::string pendingInput() const { return std::string(input_.begin(), input_.end()); }

    std::string sent() const { return flushed_; }
    std::string queued() const { return queued_; }
    std::string allSent() const { return flushed_ + queued_; }
    void clearSent() { flushed_.clear(); }
    int flushCount() const { return flushCount_; }

    void setCarrier(bool on) { carrier_ = on; }
    // The caller hangs up: the line reads as closed (an end of file), and
    // carrier is gone.
    void close() {
        closed_ = true;
        carrier_ = false;
    }
    void setCarrierFollowsDtr(bool follows) { carrierFollowsDtr_ = follows; }
    // Carrier drops once these bytes have been flushed to the caller (a
    // modem that obeys "ATH0\r\n").
    void setCarrierDropsOn(std::string_view bytes) { dropOn_ = bytes; }
    bool dtr() const { return dtr_; }

    const std::vector<Event>& events() const { return events_; }
    // The events without their times.
    std::vector<std::string> eventNames() const;

    // platform::CallerLine
    void setLine(std::uint32_t speed, int dataBits, char parity, int stopBits) override;
    void send(std::string_view bytes) override { queued_.append(bytes); }
    void flush() override;
    bool charReady() override;
    std::uint8_t receive() override;
    bool carrier() override { return carrier_; }
    void setDtr(bool raise) override;
    void purgeOutput() override;
    void purgeInput() override;
    int inputFd() const override { return -1; }
    bool closed() const override { return closed_ && input_.empty(); }

private:
    struct Timed {
        std::int64_t atMs;
        std::string bytes;
    };
    void log(std::string what);
    void releaseTimed();

    FakeClock* clock_ = nullptr;
    std::deque<char> input_;
    std::deque<std::string> onWait_;
    std::vector<Timed> timed_;
    std::string flushed_;
    std::string queued_;
    int flushCount_ = 0;
    bool carrier_ = true;
    bool closed_ = false;
    bool carrierFollowsDtr_ = false;
    std::string dropOn_;
    bool dtr_ = true;
    std::vector<Event> events_;
};

}  // namespace marq::testing
