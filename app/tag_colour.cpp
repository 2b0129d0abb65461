#include "app/tag_colour.h"

#include "door/screen/output.h"
#include "platform/pc_colours.h"
#include "support/text_routines.h"

namespace marq {

namespace {
namespace colour = platform::colour;
}  // namespace

CountedString<15> colourChangeSequence(std::uint8_t newAttribute, std::uint8_t oldAttribute) {
    // The same sequence the door sends a caller for a colour change.
    if (newAttribute == oldAttribute) return {};
    return CountedString<15>(ansiColourSequence(oldAttribute, newAttribute));
}

void convertColourCodes(Text& text) {
    std::uint8_t current = colour::kLightGrey;
    std::size_t pos = 0;
    for (;;) {
        std::size_t at = text.view().find("@X", pos);
        if (at == std::string_view::npos) break;
        bool valid = at + 3 < text.size() && hexDigitValue(text[at + 2]) <= 15 && hexDigitValue(text[at + 3]) <= 15;
        if (!valid) {
            pos = at + 2;
            continue;
        }
        auto attribute = static_cast<std::uint8_t>(hexDigitValue(text[at + 2]) * 16 + hexDigitValue(text[at + 3]));
        CountedString<15> seq = colourChangeSequence(attribute, current);
        text.erase(at, 4);
        text.insert(at, seq.view());
        current = attribute;
        // The sequence holds no "@", so no code can start inside it.
        pos = at + seq.size();
    }
    text.insert(0, "\x1b[0m");
}

}  // namespace marq
