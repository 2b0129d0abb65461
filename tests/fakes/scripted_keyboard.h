// A sysop keyboard that delivers a queue of PC key codes, one per
// readKey(), for tests of everything that reads the local keys.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>

#include "platform/local_keyboard.h"

namespace marq::testing {

class ScriptedKeyboard final : public platform::LocalKeyboard {
public:
    ScriptedKeyboard() = default;
    ScriptedKeyboard(std::initializer_list<std::uint16_t> keys) : keys_(keys) {}

    void push(std::uint16_t key) { keys_.push_back(key); }
    void push(std::initializer_list<std::uint16_t> keys) { keys_.insert(keys_.end(), keys); }
    std::size_t keysLeft() const { return keys_.size(); }

    bool keyReady() override { return !keys_.empty(); }
    // The next key; 0 (and a count of the misuse) when none is queued.
    std::uint16_t readKey() override;
    int inputFd() const override { return -1; }
    // Once its keys are used up, the keyboard is gone (its terminal hung up).
    void goneAfterKeys() { goneAfterKeys_ = true; }
    bool gone() const override { return goneAfterKeys_ && keys_.empty(); }
    // A half-read key sequence that settles by itself in ms (-1: none).
    void settlesIn(int ms) { settlesInMs_ = ms; }
    int msUntilSettled() override { return settlesInMs_; }

    // readKey() calls made while no key was ready.
    int readsWithoutKey() const { return readsWithoutKey_; }

private:
    std::deque<std::uint16_t> keys_;
    int readsWithoutKey_ = 0;
    bool goneAfterKeys_ = false;
    int settlesInMs_ = -1;
};

}  // namespace marq::testing
