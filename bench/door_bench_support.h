// The real platform pieces a door benchmark runs on: the system clock, no
// sysop terminal, the caller on one end of a socket pair, and the door state
// of an ANSI caller with the local emulator bound to it.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "console/emulate_local.h"
#include "door/door_wiring.h"
#include "door/runtime/caller_clock.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "platform/clock.h"
#include "platform/local_keyboard.h"
#include "platform/services.h"
#include "platform/socket_line.h"
#include "support/timing.h"

namespace marq::bench {

// Counts the flushes that carry bytes: each is one write(2) of the queue
// while the other end keeps reading (the socket buffer never fills).
class CountingLine final : public platform::CallerLine {
public:
    explicit CountingLine(int fd) : inner_(fd) {}

    void setLine(std::uint32_t s, int d, char p, int b) override { inner_.setLine(s, d, p, b); }
    void send(std::string_view bytes) override {
        inner_.send(bytes);
        bytes_ += bytes.size();
    }
    void flush() override {
        if (inner_.queuedBytes() > 0) ++writes_;
        inner_.flush();
    }
    bool charReady() override { return inner_.charReady(); }
    std::uint8_t receive() override { return inner_.receive(); }
    bool carrier() override { return inner_.carrier(); }
    void setDtr(bool raise) override { inner_.setDtr(raise); }
    void purgeOutput() override { inner_.purgeOutput(); }
    void purgeInput() override { inner_.purgeInput(); }
    int inputFd() const override { return inner_.inputFd(); }
    bool closed() const override { return inner_.closed(); }

    std::uint64_t writes() const { return writes_; }
    std::uint64_t bytes() const { return bytes_; }

private:
    platform::SocketLine inner_;
    std::uint64_t writes_ = 0;
    std::uint64_t bytes_ = 0;
};

// A door with an ANSI caller on a socket pair; callerFd() is the caller's end.
class BenchDoor {
public:
    BenchDoor() {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) throw std::runtime_error("socketpair");
        line_ = std::make_unique<CountingLine>(fds_[1]);
        installed_ = std::make_unique<platform::ScopedServices>(
            platform::Services{&clock_, &keyboard_, nullptr, nullptr, line_.get()});
        resetDoorState();
        resetOutputState();
        wireOutputHooks();
        resetEmulation();
        DoorState& st = doorState();
        bindEmulator(&doorStateSink());
        st.textColor = 7;
        st.callerRows = 24;
        st.remoteActive = true;
        st.ansiOn = true;
        st.clockRunning = true;
        st.timeLeft = 600;
        stampClockMinute();
        st.lastIdleTick = hundredthsInHour();
        st.yieldWhenIdle = true;
    }
    ~BenchDoor() {
        bindEmulator(nullptr);
        installed_.reset();
        line_.reset();
        close(fds_[0]);
        close(fds_[1]);
    }

    int callerFd() const { return fds_[0]; }
    CountingLine& line() { return *line_; }

private:
    int fds_[2] = {-1, -1};
    platform::SystemClock clock_;
    platform::NoKeyboard keyboard_;
    std::unique_ptr<CountingLine> line_;
    std::unique_ptr<platform::ScopedServices> installed_;
};

}  // namespace marq::bench
