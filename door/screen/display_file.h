// Display files: a screen the sysop prepared in several variants, one per
// terminal emulation, sharing a base name:
//
//   ASC plain text (always the starting choice)   ANS ANSI    AVT AVATAR
//   PCB colour codes for any colour terminal      RIP RIP graphics
//
// A later variant that exists replaces an earlier choice, so the order of
// preference is RIP, PCB, AVT, ANS, ASC; a plain-text caller always gets ASC.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace marq {

// A set of characters; letters are given in upper case.
using CharSet = std::bitset<256>;

// Shows the variant of name (a full path; an extension given is replaced)
// that suits the caller, through writeText, so its codes are expanded and
// the local screen shows the same. A key of stopKeys ends the display and is
// returned (upper-cased); a key of pauseKeys holds it until the next key.
// 0 when the display ran to its end or the file cannot be opened. With both
// sets empty no key is read.
// A file that cannot be opened is reported on the local screen, and the
// first of the run is kept in the door state (unshownScreen) for the log.
std::uint8_t displayFile(std::string_view name, const CharSet& stopKeys, const CharSet& pauseKeys);

// What picks the variant: the caller's emulation flags (DoorState).
struct CallerEmulation {
    bool plainAscii = false;
    bool ansiOn = false;
    bool avatarOn = false;
    bool ripOn = false;
};

// The file displayFile opens for name and a caller of that emulation: the
// base name with the extension chosen (for a RIP caller, whose local screen
// shows the ANS variant, the RIP side).
std::string displayFileVariant(std::string_view name, const CallerEmulation& emulation);

}  // namespace marq
