// PAGESTAT.RA (system directory): the sysop's paging status, which every
// node of the BBS reads. It is a line of text, not a binary record: the
// status digit and CR LF ("3\r\n"). Whoever reads it takes the first byte.
#pragma once

#include <cstddef>
#include <string>

namespace marq {

namespace page_status {
// Where the status digit is: the file's first byte.
constexpr std::size_t kStatus = 0;
// The whole file for a status digit.
inline std::string fileText(char digit) { return std::string(1, digit) + "\r\n"; }
}  // namespace page_status

}  // namespace marq
