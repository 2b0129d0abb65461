// SYSINFO.BBS: the BBS's call counter and last caller.
#pragma once

#include <cstddef>

namespace marq {

// SYSINFO.BBS, as far as the door reads it.
namespace sys_info {
constexpr std::size_t kTotalCalls = 0;  // 32 bits
constexpr std::size_t kLastCaller = 4;  // text, capacity 35
}  // namespace sys_info

}  // namespace marq
