// USERON.BBS: one 214-byte record per node, who is on it and what they do.
#pragma once

#include <cstddef>

#include "support/byte_image.h"

namespace marq {

// A USERON.BBS record.
class UseronRecord : public ByteImage<214> {
public:
    enum Offset : std::size_t {
        kName = 0,          // text, capacity 35
        kHandle = 36,       // text, capacity 35
        kNode = 72,
        kSpeed = 73,        // word
        kLocation = 75,     // text, capacity 25
        kStatus = 101,      // 255: the activity is the text at kActivity
        kAttributes = 102,  // bit 0 hidden, bit 1 wants to chat
        kActivity = 103,    // text, capacity 10
        kCallCount = 212,   // word
    };
};

}  // namespace marq
