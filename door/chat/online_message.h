// Online messages from other nodes: a user or the sysop on another node of
// the BBS leaves a short text for this node's caller as NODEn.RA in the
// semaphore directory. The key poll's housekeeping looks for it; when one is
// there it is shown in a framed box over the current screen until the
// caller presses Enter, then the covered cells are drawn again.
//
// The text comes from another node's caller, so it is shown as text: its
// "@X" colour codes act, every other byte is a character (a control byte a
// blank); no display-file code is read in it. A message taller than the
// window comes a page at a time, each page waiting for Enter; a line wider
// than the box goes on in the next row. Of a huge file only a few screens
// are read and shown (16 KB, at most the rows they fill); the rest is
// dropped and the system log says so.
#pragma once

#include <string>

namespace marq {

// The file of a message waiting for this node: NODEn.RA in the semaphore
// directory.
std::string onlineMessagePath();

// Shows this node's waiting message, if any (never in local mode), and
// deletes its file once shown. A file that cannot be opened or read is
// left for the BBS and nothing is shown. A file that cannot be deleted is
// shown again only when its bytes change; the system log says so once.
void showOnlineMessage();

// While one lives, no message is shown; it waits in its file for a later
// pass. Held during a message's own wait for Enter, and by a screen that is
// on the local console only (the box's cells would be put back on the
// caller's screen from it).
class OnlineMessagesHeld {
public:
    OnlineMessagesHeld();
    ~OnlineMessagesHeld();
    OnlineMessagesHeld(const OnlineMessagesHeld&) = delete;
    OnlineMessagesHeld& operator=(const OnlineMessagesHeld&) = delete;
};

}  // namespace marq
