/*
 * A pitch of zero or less counts as silence, so the next tone rings.
 */
#include "platform/terminal_speaker.h"

namespace marq::platform {

void TerminalSpeaker::tone(int hertz) {
    if (hertz <= 0) {
        sounding_ = false;
        return;
    }
    if (!sounding_) view_.bell();
    sounding_ = true;
}

}  // namespace marq::platform
