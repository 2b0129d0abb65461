// The node's part in the BBS's multi-node presence files, all keyed by the
// node number:
//
//  - USERON.BBS (system directory): one 214-byte record per node, who is on
//    it and what they do;
//  - USERDOES.n (semaphore directory): one line of what the caller does;
//  - RAXITn.* (semaphore directory): the BBS asks node n's door to exit;
//  - RAREADY.n (semaphore directory): removed by the exit procedure.
//
// Nothing of this happens in local mode, except removeUserDoes, which its
// callers ask for directly.
#pragma once

#include <cstddef>
#include <string_view>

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

// This node's USERON.BBS record with the activity text (its first 10
// characters); an empty activity writes a free node (all zero bytes). The
// file grows with free records (zero bytes) up to this node; another node's
// record is never written over.
void writeUseron(std::string_view activity);

// This node's USERDOES file: the text and CR LF, cut to 70 characters
// together.
void writeUserDoes(std::string_view text);

// Deletes this node's USERDOES file when it is there, trying 20 times one
// tick apart while the delete fails.
void removeUserDoes();

// Ends the door (exit code 0) after writing the drop files, when the BBS has
// put up RAXITn.* for this node. The semaphore is left for the BBS.
void checkExitSemaphore();

}  // namespace marq
