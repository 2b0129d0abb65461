// The PC speaker on the sysop's terminal: a tone is the terminal's bell.
#pragma once

#include "platform/screen_view.h"
#include "platform/speaker.h"

namespace marq::platform {

// One bell when a tone starts from silence; further tones before
// silence() (a two-note beep) are the same sound and ring no more.
class TerminalSpeaker final : public Speaker {
public:
    explicit TerminalSpeaker(ScreenView& view) : view_(view) {}

    void tone(int hertz) override;
    void silence() override { sounding_ = false; }

private:
    ScreenView& view_;
    bool sounding_ = false;
};

}  // namespace marq::platform
