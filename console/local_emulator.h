// The small terminal emulator that shows the caller's text on the local
// console: the ANSI control sequences for cursor movement, positioning,
// clearing, colour and cursor save/restore, and the core AVATAR codes
// (22 = Ctrl-V commands, 25 = Ctrl-Y repeat, 12 = Ctrl-L clear screen).
//
// Like a terminal parser it is one explicit state machine fed one byte at a
// time; its state lives between calls, so a sequence may be split over any
// number of texts. There is no time-out: an open sequence waits for the next
// text. Unknown finals, renditions and commands are consumed silently.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/emulator_sink.h"
#include "platform/local_console.h"
#include "support/counted_string.h"

namespace marq {

class LocalEmulator {
public:
    enum class AnsiState : std::uint8_t { idle = 0, escape = 1, control = 2 };
    enum class AvatarState : std::uint8_t { idle = 0, repeat = 1, command = 2, attribute = 3, position = 4 };

    explicit LocalEmulator(platform::LocalConsole& console) : console_(console) {}

    // Where the colours go and the mute flag comes from; the door installs
    // its own at start-up. Without one (nullptr) nothing is recorded and the
    // screen is never muted.
    void bind(EmulatorSink* sink) { sink_ = sink; }

    // Feeds each byte of the text, in order, to step(). The mute flag is
    // read once at the start, and the colours the text set are handed to
    // the sink once at its end (the last ones; none if it set none).
    void feed(std::string_view text);
    void step(std::uint8_t b);

    // Both states idle and the sequence text emptied; the saved cursor stays.
    void reset();
    // True while a sequence is half-way through.
    bool busy() const { return ansiState_ != AnsiState::idle || avatarState_ != AvatarState::idle; }

    AnsiState ansiState() const { return ansiState_; }
    AvatarState avatarState() const { return avatarState_; }

private:
    int screenRows() const { return console_.lastRow() + 1; }

    void readMuted() { muted_ = sink_ != nullptr && sink_->localMuted(); }
    // feed() for a piece of at most kPieceBytes in piece_.
    void feedPiece(const std::uint8_t* p, const std::uint8_t* end);
    // Draws from p on while the emulator stays idle and the bytes are
    // ones it handles without stepping; gives the first byte it left.
    const std::uint8_t* drawIdle(const std::uint8_t* p, const std::uint8_t* end);
    // A sequence that lies whole in the text, from its first parameter
    // character to its final byte; its effect is kept when it has one.
    void runWholeSequence(const std::uint8_t* first, const std::uint8_t* final);
    void byteStep(std::uint8_t b);
    void idleStep(std::uint8_t b);
    void avatarStep(std::uint8_t b);
    // An ANSI sequence's final byte with its parameter characters (at most
    // 255 of digits and ";").
    void runAnsiCommand(std::uint8_t final, std::string_view parameters);
    void setRendition(std::string_view parameters);
    // The same, when the parameters come to masks of the attribute bits
    // kept and set (all renditions but reverse do): applied, and kept as
    // the effect of the sequence's bytes `key`. False, and nothing done,
    // for one with a reverse.
    bool keepRendition(std::uint64_t key, std::string_view parameters);
    // The console's attribute is the colour to record; the sink hears of
    // it at the end of the text (handOverColours()).
    void recordColours() {
        pendingAttribute_ = console_.attribute();
        coloursPending_ = true;
    }
    void handOverColours();

    platform::LocalConsole& console_;
    EmulatorSink* sink_ = nullptr;

    AnsiState ansiState_ = AnsiState::idle;
    AvatarState avatarState_ = AvatarState::idle;
    // Parameter characters of an ANSI sequence, or the two operand bytes of
    // a repeat or a positioning command. Characters past 255 are dropped.
    Text sequenceText_;
    // The effect of recent short sequences, by their bytes after "[" up to
    // and with the final (at most eight, from the lowest byte of the key,
    // zeros after them): a colour change as the masks of the attribute
    // bits kept and set, a cursor forward as its count. Key 0 is no
    // sequence. Kept for "m" without a reverse and for "C", the two that
    // ANSI art is made of.
    struct SequenceEffect {
        std::uint64_t key = 0;
        std::uint8_t keep = 0xFF, set = 0;
        std::uint8_t colours = 0;  // 1: records the colours
        std::int16_t forward = 0;
    };
    std::array<SequenceEffect, 1024> sequenceEffects_{};
    static std::size_t effectSlot(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 54; }
    // The text being fed, a piece at a time, with zeros behind it.
    static constexpr std::size_t kPieceBytes = 256;
    static constexpr std::size_t kPieceSlack = 32;
    std::array<std::uint8_t, kPieceBytes + kPieceSlack> piece_{};
    bool muted_ = false;
    bool coloursPending_ = false;
    std::uint8_t pendingAttribute_ = 0;
    std::uint8_t savedColumn_ = 0;
    std::uint8_t savedRow_ = 0;
};

}  // namespace marq
