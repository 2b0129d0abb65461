// Locking the caller out (Alt-L): security level 0 goes back to the BBS in
// EXITINFO.BBS, the caller is told, the line is dropped and the door ends
// with exit code 5, which tells the BBS what happened.
#pragma once

namespace marq {

// Nothing in local mode; otherwise it does not return.
void lockOut();

}  // namespace marq
