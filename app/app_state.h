// The application's state of the run: what the control file set and the
// record the run's line in the system log is written from. One object,
// cleared in one call at the start of the run (and between unit tests);
// the door's own state is DoorState (door/runtime/door_state.h).
#pragma once

#include <cstdint>
#include <string>

#include "support/counted_string.h"

namespace marq {

struct ScreenPos {
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    bool operator==(const ScreenPos&) const = default;
};

// The control file's settings (app/control_file.h reads them).
struct ControlSettings {
    CountedString<79> ansiScreen;     // ANSI
    CountedString<80> userDoesText;   // USERDOES
    CountedString<79> executeCommand; // EXECUTE
    ScreenPos displayPos;             // DISPLAYPOS
    ScreenPos editPos;                // EDITPOS
    ScreenPos lightBarPos;            // LIGHTBARPOS
};

// What the run did, filled in by the modes as they go (app/run_log.h
// writes the line from it).
struct RunRecord {
    enum class Mode { Usage, Door, Tagging };
    Mode mode = Mode::Usage;
    std::string file;                 // tagging: the upload's path as the BBS passed it
    bool commandRan = false;
    std::uint16_t commandResult = 0;  // the result word of the pass-through command
    bool tagged = false;              // the description got its line
    std::string taggingProblem;       // the first message of a tagging that gave up
};

struct AppState {
    ControlSettings controlSettings;
    RunRecord runRecord;
};

// The one application state of the run. It is never replaced, only
// cleared: a reference taken once stays good for the whole run. Reached
// rather than passed for the run log, which an exit procedure writes and
// which takes nothing but the end.
AppState& appState();
// Back to the start, in place.
void resetAppState();

}  // namespace marq
