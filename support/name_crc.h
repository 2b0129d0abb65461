// The checksum by which the program knows a name regardless of letter case:
// the tag store's key of a user, and the form in which a password is kept in
// the user record.
//
// It is the CRC-32 register (reflected polynomial EDB88320h, started at
// FFFFFFFFh) after the last byte of the upper-cased text, without the final
// inversion of the usual CRC-32: the complement of the standard CRC-32.
#pragma once

#include <cstdint>
#include <string_view>

namespace marq {

// One byte into the register.
std::uint32_t crc32Step(std::uint8_t byte, std::uint32_t crc);

// Checksum of upperText(name): the first 80 characters, with the code page
// 437 national letters upper-cased too. "abc" gives 5C7CFCB7h.
std::uint32_t nameCrc(std::string_view name);

}  // namespace marq
