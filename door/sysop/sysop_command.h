// The ten sysop commands of CONFIG.RA (Alt-F1..Alt-F10): entry k is run
// with the screen saved and cleared on both sides, and the screen and the
// status line drawn again after it. An entry of blanks only runs nothing.
#pragma once

namespace marq {

// k from 1 to 10.
void runSysopCommand(int k);

}  // namespace marq
