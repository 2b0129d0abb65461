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
std::uint8_t displayFile(std::string_view name, const CharSet& stopKeys, const CharSet& pauseKeys);

}  // namespace marq
