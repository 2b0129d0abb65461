// The platform services the door runs on, installed once at start-up.
//
// main installs the real ones (system clock, terminal view, the caller's line
// once a call is opened); unit tests install fakes (a clock that moves only
// when the door waits, a scripted caller, an in-memory view) through
// ScopedServices.
#pragma once

#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/local_console.h"
#include "platform/local_keyboard.h"
#include "platform/screen_view.h"
#include "platform/speaker.h"

namespace marq::platform {

struct Services {
    Clock* clock = nullptr;
    LocalKeyboard* keyboard = nullptr;
    ScreenView* view = nullptr;
    Speaker* speaker = nullptr;
    // Null until the call is opened on a line.
    CallerLine* line = nullptr;
};

Services& services();
LocalConsole& localConsole();

// Before any wait: the caller's queued bytes go out, the sysop's view is
// brought up to date, and what was learnt of directories is forgotten
// (directory_cache.h).
void flushBeforeWait();

// Installs a set of services for the lifetime of the object and puts the
// previous set back afterwards; the local console is reset on entry.
class ScopedServices {
public:
    explicit ScopedServices(const Services& s);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services saved_;
};

}  // namespace marq::platform
