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

#include <string>
#include <string_view>

namespace marq {

// This node's USERON.BBS record with the activity text (its first 10
// characters); an empty activity writes a free node (all zero bytes). The
// file grows with free records (zero bytes) up to this node; another node's
// record is never written over.
void writeUseron(std::string_view activity);

// This node's USERDOES file, and the pattern of the BBS's semaphores that
// ask its door to exit (RAXITn.*), in the semaphore directory.
std::string userDoesPath();
std::string exitSemaphorePattern();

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
