// The door's wiring: the one file above every room of door/, which installs
// the hooks through which the key poll (input/) reaches the rooms above it
// (the status line, the sysop's two layers of hot keys, online messages)
// and two routines of bbs/ below it (the exit semaphore, the drop files);
// and those through which the output layer carries out the codes whose acts
// write through it again: the key poll's wait for Enter and checks, display
// files and the animated prompt.
//
// The application calls it once, right after initDoorUnit and before the
// first key is read, and then installs the two hooks above the door (the
// sysop's user editor and Alt-S's security editor), which only it can name.
// Nothing changes a hook afterwards: what holds one off for a while (the
// status line under a bar of the sysop's) is state the hooked routine
// reads. A test that drives the door whole calls it the same way.
#pragma once

namespace marq {

void wireDoorHooks();

// The output layer's hooks alone (wireDoorHooks installs them too), for a
// test or a tool that writes texts without the rest of the door.
void wireOutputHooks();

}  // namespace marq
