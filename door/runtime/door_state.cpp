#include "door/runtime/door_state.h"

#include <memory>
#include <new>

#include "console/emulator_sink.h"
#include "platform/services.h"

namespace marq {

namespace {
// The door's one state object: everything the door remembers between calls
// hangs off it. Reached through doorState() rather than passed, because the
// key poll, which runs inside every part of the door, reads most of it.
// Held on the heap: the state carries several kilobytes of record images.
const std::unique_ptr<DoorState> gState = std::make_unique<DoorState>();

class DoorStateSink final : public EmulatorSink {
public:
    void recordColours(std::uint8_t foreground, std::uint8_t background) override {
        gState->textColor = foreground;
        gState->textBackground = background;
    }
    bool localMuted() const override { return gState->localMuted; }
};
}  // namespace

DoorState& doorState() { return *gState; }

void OwnedCallerLine::close() {
    if (!line) return;
    line->flush();
    platform::Services& s = platform::services();
    if (s.line == line.get()) s.line = nullptr;
    line.reset();
}

void resetDoorState() {
    gState->ownedLine.close();
    // Made anew where it is: a fresh one assigned over it would be built on
    // the stack first, some 24 KB of record images, pages the start would
    // touch for nothing. The object stays the one doorState() gives.
    DoorState* st = gState.get();
    st->~DoorState();
    ::new (st) DoorState();
}

void takeScreenLength(DoorState& st) {
    if (st.callerRecord.screenLength() != 0) st.callerRows = st.callerRecord.screenLength();
}

EmulatorSink& doorStateSink() {
    // No state of its own: it reads and writes gState at each call.
    static DoorStateSink sink;
    return sink;
}

}  // namespace marq
