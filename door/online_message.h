// Online messages from other nodes: a user or the sysop on another node of
// the BBS leaves a short text for this node's caller as NODEn.RA in the
// semaphore directory. The key poll's housekeeping looks for it; when one is
// there it is shown in a framed box over the current screen until the
// caller presses Enter, then the covered cells are drawn again.
#pragma once

namespace marq {

// Shows this node's waiting message, if any (never in local mode), and
// deletes its file once shown. A file that cannot be opened or read is
// left for the BBS and nothing is shown.
void showOnlineMessage();

}  // namespace marq
