// The sysop's keyboard, delivering PC keyboard codes: the character in the
// low byte, the scan code in the high byte, character 0 for extended keys.
#pragma once

#include <cstdint>

namespace marq::platform {

class LocalKeyboard {
public:
    virtual ~LocalKeyboard() = default;
    virtual bool keyReady() = 0;
    // Only called after keyReady() said a key is there.
    virtual std::uint16_t readKey() = 0;
    // Descriptor to wait on for keys; -1 when there is none.
    virtual int inputFd() const = 0;
    // Someone can press keys here: false for the keyboard of no terminal.
    virtual bool attended() const { return true; }
    // The keyboard was there and has gone (its terminal hung up or was
    // closed): no key will come from it again.
    virtual bool gone() const { return false; }
    // Milliseconds until a key sequence half read settles by itself (a lone
    // ESC becomes Esc); -1 when none is pending. An idle wait must wake by
    // then, or the key would wait for the next keystroke.
    virtual int msUntilSettled() { return -1; }
};

// A keyboard that never has a key: the sysop's side when standard output is
// not a terminal.
class NoKeyboard final : public LocalKeyboard {
public:
    bool keyReady() override { return false; }
    std::uint16_t readKey() override { return 0; }
    int inputFd() const override { return -1; }
    bool attended() const override { return false; }
};

}  // namespace marq::platform
