// Bytes decoded from the caller's line and not yet taken by the door, in
// the order they came. Taking the last one empties the buffer, so it never
// grows beyond what one read brought.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace marq::platform {

class ByteQueue {
public:
    void push(std::uint8_t b) { bytes_.push_back(static_cast<char>(b)); }
    bool empty() const { return next_ == bytes_.size(); }
    // The next byte; 0 when there is none.
    std::uint8_t take() {
        if (empty()) return 0;
        const auto b = static_cast<std::uint8_t>(bytes_[next_++]);
        if (next_ == bytes_.size()) clear();
        return b;
    }
    void clear() {
        bytes_.clear();
        next_ = 0;
    }

private:
    std::string bytes_;
    std::size_t next_ = 0;
};

}  // namespace marq::platform
