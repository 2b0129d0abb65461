// Key scripts for the tests of the sysop's editors: typed characters and
// named PC keys in one list.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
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

// A key as a test case's name shows it: a named PC key (and the space bar)
// by its name, a typed character as itself.
inline std::string keyName(std::uint16_t key) {
    namespace keys = platform::keys;
    struct Named {
        std::uint16_t key;
        const char* name;
    };
    static constexpr Named kNames[] = {
        {keys::kEnter, "Enter"}, {keys::kEscape, "Esc"},  {keys::kBackspace, "Bs"}, {keys::kTab, "Tab"},
        {keys::kLeft, "Left"},   {keys::kRight, "Right"}, {keys::kUp, "Up"},        {keys::kDown, "Down"},
        {keys::kHome, "Home"},   {keys::kEnd, "End"},     {keys::kInsert, "Ins"},   {keys::kDelete, "Del"},
    };
    for (const Named& n : kNames)
        if (n.key == key) return n.name;
    const auto c = static_cast<unsigned char>(key & 0xFF);
    if (c == ' ') return "Space";
    if (c > 32 && c < 127) return std::string(1, static_cast<char>(c));
    return "key " + std::to_string(key);
}

// The keys of a script in a case's name: named keys as words, typed
// characters run together ("Enter XX Esc").
inline std::string describe(const KeyScript& script) {
    if (script.codes.empty()) return "no keys";
    std::string out;
    bool typing = false;
    for (std::uint16_t key : script.codes) {
        const std::string name = keyName(key);
        const bool typed = name.size() == 1;
        if (!out.empty() && !(typed && typing)) out += ' ';
        out += name;
        typing = typed;
    }
    return out;
}

namespace k {
namespace keys = platform::keys;
inline const KeyScript Enter{keys::kEnter}, Esc{keys::kEscape}, Bs{keys::kBackspace}, Tab{keys::kTab},
    Left{keys::kLeft}, Right{keys::kRight}, Up{keys::kUp}, Down{keys::kDown}, Home{keys::kHome}, End{keys::kEnd},
    Ins{keys::kInsert}, Del{keys::kDelete};
}  // namespace k

}  // namespace marq::testing
