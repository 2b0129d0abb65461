/*
 * Takes queued keys in order; an empty queue gives 0 and is counted.
 */
#include "fakes/scripted_keyboard.h"

namespace marq::testing {

std::uint16_t ScriptedKeyboard::readKey() {
    if (keys_.empty()) {
        ++readsWithoutKey_;
        return 0;
    }
    const std::uint16_t k = keys_.front();
    keys_.pop_front();
    return k;
}

}  // namespace marq::testing
