// Key scripts for the tests of the sysop's editors: typed characters and
// named PC keys in one list.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"

namespace marq::testing {

struct KeyScript {
    std::vector<std::uint16_t> codes;

    KeyScript() = default;
    // Each character as the key that types it (CR is Enter, ESC is Esc).
    KeyScript(std::string_view typed) { add(typed); }
    KeyScript(const char* typed) { add(typed); }
    KeyScript(std::initializer_list<std::uint16_t> keys) : codes(keys) {}

    KeyScript& add(std::string_view typed) {
        for (char c : typed) codes.push_back(platform::keys::asciiKey(static_cast<std::uint8_t>(c)));
        return *this;
    }
    KeyScript& add(std::uint16_t key) {
        codes.push_back(key);
        return *this;
    }
};

inline KeyScript operator+(KeyScript a, const KeyScript& b) {
    a.codes.insert(a.codes.end(), b.codes.begin(), b.codes.end());
    return a;
}

namespace k {
namespace keys = platform::keys;
inline const KeyScript Enter{keys::kEnter}, Esc{keys::kEscape}, Bs{keys::kBackspace}, Tab{keys::kTab},
    Left{keys::kLeft}, Right{keys::kRight}, Up{keys::kUp}, Down{keys::kDown}, Home{keys::kHome}, End{keys::kEnd},
    Ins{keys::kInsert}, Del{keys::kDelete};
}  // namespace k

}  // namespace marq::testing
