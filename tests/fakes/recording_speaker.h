// A speaker that records its tones: each tone() as its frequency, each
// silence() as 0, in order.
#pragma once

#include <vector>

#include "platform/speaker.h"

namespace marq::testing {

class RecordingSpeaker final : public platform::Speaker {
public:
    void tone(int hertz) override {
        events.push_back(hertz);
        sounding = hertz;
    }
    void silence() override {
        events.push_back(0);
        sounding = 0;
    }

    std::vector<int> events;
    // The tone sounding now; 0 when silent.
    int sounding = 0;
};

}  // namespace marq::testing
