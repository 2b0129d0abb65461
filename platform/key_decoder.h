// Turns the bytes a terminal sends for keys into PC keyboard codes.
//
// One explicit state machine, fed a byte at a time with the time it was
// read, so a sequence may arrive in pieces. It knows the xterm sequences
// (CSI and SS3 forms, with the xterm modifier parameter, and the VT220 "~"
// keys) and the Linux console's F1..F5:
//   arrows, Home, End, Insert, Delete, PgUp, PgDn (with Ctrl and Alt),
//   F1..F12 (with Shift, Ctrl and Alt), Shift-Tab;
//   ESC followed by a letter or digit is Alt with that key (the terminal's
//   "meta sends escape"); ESC followed by anything else is Esc, and the
//   byte after it is read normally;
//   a lone ESC is Esc once kEscapeTimeoutMs pass without another byte, and
//   ESC O alone is Alt-O the same way (ESC O also starts F1..F4);
//   UTF-8 characters become their code page 437 byte (scan code 0) by the
//   rules of utf8_reader.h, the caller's line's too; a character half read
//   when the time-out passes is dropped;
//   sequences it does not know (mouse or focus reports) are dropped whole.
// Plain bytes get their key's scan code (pc_keys.h).
//
// Time is given by the caller, so the decoder never sleeps or reads a clock.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/utf8_reader.h"

namespace marq::platform {

class KeyDecoder {
public:
    static constexpr std::int64_t kEscapeTimeoutMs = 100;

    // A byte from the terminal, read at nowMs (any steady millisecond count).
    void feed(std::uint8_t byte, std::int64_t nowMs);
    // No more bytes have come by nowMs: a sequence that has waited the
    // time-out for its rest is settled (a lone ESC becomes Esc).
    void settle(std::int64_t nowMs);

    bool hasKey() const { return !keys_.empty(); }
    // The next decoded key; 0 when there is none.
    std::uint16_t takeKey();
    // A sequence is half-read.
    bool pending() const { return state_ != State::ground; }
    // When a half-read sequence settles by itself (settle() at that time or
    // later ends it); only meaningful while pending().
    std::int64_t settlesAtMs() const { return startedMs_ + kEscapeTimeoutMs; }

private:
    enum class State { ground, escape, csi, ss3, linuxFunction, utf8 };

    void ground(std::uint8_t b, std::int64_t nowMs);
    void finishCsi(std::uint8_t final);
    void finishSs3(std::uint8_t final);
    void push(std::uint16_t key) {
        if (key != 0) keys_.push_back(key);
    }
    int parameter(int index, int fallback) const;

    State state_ = State::ground;
    std::int64_t startedMs_ = 0;
    // Parameter bytes of a CSI or SS3 sequence.
    char params_[16] = {};
    int paramLength_ = 0;
    bool unusable_ = false;  // private marker, intermediate byte or overlong
    Utf8Reader character_;
    std::deque<std::uint16_t> keys_;
};

}  // namespace marq::platform
