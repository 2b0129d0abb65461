// The two lists the user editor shows names from and steps through: the
// languages of LANGUAGE.RA, and the transfer protocols the caller may use
// (the BBS's built-in ones that CONFIG.RA offers, the active ones of
// PROTOCOL.RA, and "none" last). Both are read afresh each time the editor
// opens.
#pragma once

#include <array>
#include <cstdint>

#include "support/counted_string.h"

namespace marq {

struct LanguageList {
    static constexpr std::size_t kMost = 15;
    std::array<CountedString<20>, kMost> names{};
    std::uint8_t count = 0;  // 1..15
};

struct ProtocolEntry {
    CountedString<15> name;
    char key = 0;
};

struct ProtocolList {
    // Six built-in and fifteen external protocols, and "none" after them
    // even when all 21 are offered: the sysop can always clear a caller's
    // default protocol.
    static constexpr std::size_t kMost = 22;
    std::array<ProtocolEntry, kMost> entries{};
    std::uint8_t count = 0;
};

// The named records of raPath + "LANGUAGE.RA" (466 bytes each; a record
// with an empty name, or a part record at the end, is none), at most 15.
// When the file cannot be opened (the error is reported on the local
// screen) the one name "LANGUAGE.RA NOT FOUN"; when it has no named record
// at all, the one name "(no name)", so that the list is never empty.
LanguageList loadLanguageList();

// Built-in protocol i (1..6) when CONFIG.RA byte 2280 + i is 1, or 2 on an
// error-free connection; then each PROTOCOL.RA record (550 bytes, of the
// first 15) whose byte 19 is 1; then "none" with key 0. A PROTOCOL.RA
// shorter than 15 records adds nothing.
ProtocolList loadProtocolList();

// The language a record's number stands for: 0 is taken as 1.
std::uint8_t shownLanguage(std::uint8_t language);
// The next language: n + 1 while n is below the count, else 1.
std::uint8_t nextLanguage(const LanguageList& list, std::uint8_t language);
// The Language field: the first 10 characters of the name and 5 blanks;
// for a number beyond the list, "Lang. #n" padded to the same 15.
CountedString<15> languageField(const LanguageList& list, std::uint8_t language);

// Index of the entry with this key, or -1.
int protocolIndex(const ProtocolList& list, char key);
// The key of the entry after the one with this key (the first after the
// last, or when no entry has it).
char nextProtocol(const ProtocolList& list, char key);
// The Protocol field: the entry's name padded to 15; 15 blanks when no
// entry has the key.
CountedString<15> protocolField(const ProtocolList& list, char key);

}  // namespace marq
