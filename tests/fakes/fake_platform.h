// The platform services of a unit test in one object: a fake clock, a
// recording view and speaker, and a keyboard without keys, installed for the
// object's lifetime (the local console is reset on entry).
#pragma once

#include "fakes/fake_clock.h"
#include "fakes/recording_speaker.h"
#include "fakes/recording_view.h"
#include "platform/services.h"

namespace marq::testing {

struct FakePlatform {
    FakeClock clock;
    RecordingView view;
    RecordingSpeaker speaker;
    platform::NoKeyboard keyboard;
    platform::ScopedServices installed{platform::Services{&clock, &keyboard, &view, &speaker, nullptr}};
};

}  // namespace marq::testing
