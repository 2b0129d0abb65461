// Chatting with the caller: a split screen with a window for each side
// when the caller has ANSI, a plain line-by-line chat otherwise. Both end
// when the sysop presses Esc, or as by it when the sysop's terminal has
// gone (sysopKeyboardGone); the caller's Esc is only a key. Carrier loss
// and the time limit end the door from inside the key poll as always.
//
// The chat does not save the screen or stop the clock; the chat hot key
// does that around it (door/sysop/hot_keys_second.h).
#pragma once

#include <cstdint>

namespace marq {

// The split-screen chat when split is not 0 and the caller has ANSI, else
// the line chat.
void runChat(std::uint8_t split);

// The two chats themselves.
void runSplitChat();
void runLineChat();

}  // namespace marq
