// What the local screen's emulator tells the program it serves, and asks of
// it. The emulator holds only this interface, never pointers into the
// program's state, so the state may be cleared or replaced at any time.
// It asks once a text: the mute flag at the start of each text it is fed,
// the colours at its end (the last ones the text set, if it set any).
#pragma once

#include <cstdint>

namespace marq {

class EmulatorSink {
public:
    // The attribute a sequence set: foreground 0..15, background 0..15
    // (bit 3 = blink). The door keeps it as the colour it writes in.
    virtual void recordColours(std::uint8_t foreground, std::uint8_t background) = 0;
    // While true, nothing on the screen changes.
    virtual bool localMuted() const = 0;

protected:
    ~EmulatorSink() = default;
};

}  // namespace marq
