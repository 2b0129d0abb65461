// The last lines of a text, in a buffer of fixed size: what the sysop's
// view keeps of the program's standard output for the normal screen.
//
// Appending never allocates and never fails: when the buffer is full, the
// oldest whole lines give way (a line longer than the buffer keeps its
// end). Reading is a plain view of the bytes, so that it can be written
// out at the end of a signal.
#pragma once

#include <array>
#include <cstring>
#include <string_view>

namespace marq::platform {

template <std::size_t Capacity>
class KeptLines {
public:
    void append(std::string_view text) {
        if (text.size() >= Capacity) {
            std::size_t from = text.size() - Capacity;
            const std::size_t lf = text.find('\n', from);
            if (lf != std::string_view::npos && lf + 1 < text.size()) from = lf + 1;
            length_ = 0;
            text.remove_prefix(from);
        } else if (length_ + text.size() > Capacity) {
            // The oldest lines go, as many as make room.
            const std::size_t need = length_ + text.size() - Capacity;
            const std::size_t lf = view().find('\n', need - 1);
            const std::size_t drop = lf == std::string_view::npos ? length_ : lf + 1;
            std::memmove(bytes_.data(), bytes_.data() + drop, length_ - drop);
            length_ -= drop;
        }
        std::memcpy(bytes_.data() + length_, text.data(), text.size());
        length_ += text.size();
    }

    std::string_view view() const { return {bytes_.data(), length_}; }
    bool empty() const { return length_ == 0; }
    void clear() { length_ = 0; }

private:
    std::array<char, Capacity> bytes_{};
    std::size_t length_ = 0;
};

}  // namespace marq::platform
