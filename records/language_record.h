// LANGUAGE.RA: the BBS's languages, one record per language, and PAGESTAT.RA,
// whose first byte is the sysop's paging status.
#pragma once

#include <cstddef>

namespace marq {

namespace language_record {
constexpr std::size_t kName = 0;      // text, capacity 20
constexpr std::size_t kTextFile = 22; // text, capacity 60: the language's text file
constexpr std::size_t kSize = 466;
}  // namespace language_record

namespace page_status {
constexpr std::size_t kStatus = 0;
}  // namespace page_status

}  // namespace marq
