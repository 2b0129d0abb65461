/*
 * Fetches one numbered text from the caller's language file, ready for writeText, which expands
 * any codes in it. Each call opens the file afresh, reads the header table and seeks to the text,
 * keeping nothing between calls.
 */
#include "door/screen/language_text.h"

#include <algorithm>
#include <array>
#include <string>

#include "door/runtime/door_state.h"
#include "records/language_record.h"
#include "support/dos_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"

namespace marq {

namespace {

// The count and 664 position codes, two bytes each: 2 + 2 * 664 = 1330.
constexpr std::size_t kHeaderBytes = 1330;
constexpr std::uint16_t kMaxTexts = 664;
constexpr std::size_t kMaxTextBytes = 256;  // the colour byte and up to 255 characters

// Entry 0 is the count, so i starts at 1. A code of 1335 gives 1335 - 5 = 1330, the first byte
// after the header.
std::uint32_t textPosition(const std::array<std::uint8_t, kHeaderBytes>& header, std::uint16_t i) {
    const std::uint16_t e = le::u16(header.data() + 2 * i);
    return static_cast<std::uint32_t>(e - (e >> 8));
}

}  // namespace

Text languageText(std::uint16_t n) {
    DosFile file;
    const DoorState& st = doorState();
    if (!openFile(file, st.languageRecord.text<60>(LanguageRecord::kTextFile).view(), 1, OpenMode::ReadOnly)) return Text();
    std::array<std::uint8_t, kHeaderBytes> header{};
    file.readAvailable(header.data(), header.size());
    const std::uint16_t count = le::u16(header.data());
    Text result;
    if (n != 0 && n <= count && n <= kMaxTexts) {
        const std::uint32_t start = textPosition(header, n);
        long long end = 0;
        // Entry 665 would lie past the header array, so text 664 also ends at the file's end.
        if (n < count && n < kMaxTexts)
            end = textPosition(header, static_cast<std::uint16_t>(n + 1));
        else
            end = file.host().size();
        const long long length = end - static_cast<long long>(start);
        std::array<char, kMaxTextBytes> bytes{};
        std::size_t got = 0;
        // Positions out of order give a negative length, which the cast below would turn into a
        // huge size.
        if (length > 0 && file.host().seek(start))
            got = file.readAvailable(bytes.data(), std::min<std::size_t>(static_cast<std::size_t>(length), kMaxTextBytes));
        if (got > 0) {
            const auto colour = static_cast<std::uint8_t>(bytes[0]);
            if (colour != 0) {
                result = "@X";
                result += wordToHex(colour).view().substr(2);
            }
            result += std::string_view(bytes.data() + 1, got - 1);
        }
    }
    // Only read from: a failing close loses nothing.
    file.host().close();
    return result;
}

}  // namespace marq
