#include "door/runtime/door_state.h"

#include <memory>

#include "console/emulator_sink.h"

namespace marq {

namespace {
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

void resetDoorState() { *gState = DoorState{}; }

void takeScreenLength(DoorState& st) {
    if (st.callerRecord.screenLength() != 0) st.callerRows = st.callerRecord.screenLength();
}

EmulatorSink& doorStateSink() {
    static DoorStateSink sink;
    return sink;
}

}  // namespace marq
