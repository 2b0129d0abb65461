// How tests spell bytes on a line: ESC followed by the rest of a sequence,
// and a byte string from numbers.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace marq::testing {

inline std::string esc(std::string_view rest) { return std::string(1, '\x1b').append(rest); }

inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

}  // namespace marq::testing
