/*
 * Builds the chat frame's rows as coloured runs and draws nothing itself; chat_split.cpp writes
 * them to both sides or to the local console alone. The borders shade from white corners through
 * light grey to a dark grey middle. No state is kept between calls.
 */
#include "door/chat/chat_frame.h"

#include "platform/pc_colours.h"

namespace marq {

namespace {
using platform::colour::kDarkGrey;
using platform::colour::kLightGrey;
using platform::colour::kWhite;

constexpr char kLine = '\xc4';
constexpr char kTopLeft = '\xda', kTopRight = '\xbf', kBottomLeft = '\xc0', kBottomRight = '\xd9';
constexpr char kSquare = '\xfe';

std::string lines(std::size_t n) { return std::string(n, kLine); }

}  // namespace

FrameRow chatTopBorder() {
    return {
        {kWhite, kTopLeft + lines(7)},
        {kLightGrey, lines(12)},
        {kDarkGrey, lines(16) + kSquare + " S"},
        {kLightGrey, "Y"},
        {kWhite, "S"},
        {kLightGrey, "O"},
        {kDarkGrey, std::string("P ") + kSquare + lines(15)},
        {kLightGrey, lines(12)},
        {kWhite, lines(7) + kTopRight},
    };
}

FrameRow chatBottomBorder() {
    return {
        {kWhite, kBottomLeft + lines(7)}, {kLightGrey, lines(12)}, {kDarkGrey, lines(40)},
        {kLightGrey, lines(12)},          {kWhite, lines(7) + kBottomRight},
    };
}

FrameRow chatKeyHelp() {
    return {
        {kDarkGrey, std::string(10, ' ') + "CTRL-W"},
        {kWhite, " \xf9 "},
        {kLightGrey, "WiPE WiNDOW" + std::string(16, ' ')},
        {kDarkGrey, "CTRL-R"},
        {kWhite, " \xf9 "},
        {kLightGrey, "REDRAW SCREEN"},
    };
}

FrameRow chatCallerBorder(std::string_view label) {
    // The dark stretches give up n / 2 columns on the left and (n + 1) / 2 on the right, so the
    // row stays 80 wide: 16 and 15 for n = 5. Above 36 characters the unsigned subtraction would
    // wrap round; chatCallerLabel holds at most 35.
    const std::size_t n = label.size();
    FrameRow row{
        {kWhite, kTopLeft + lines(7)},
        {kLightGrey, lines(12)},
        {kDarkGrey, lines(18 - n / 2) + kSquare + " "},
    };
    // Below four the two shaded letters at each end would overlap; at exactly four the white run
    // is empty.
    if (n >= 4) {
        row.push_back({kDarkGrey, std::string(label.substr(0, 1))});
        row.push_back({kLightGrey, std::string(label.substr(1, 1))});
        row.push_back({kWhite, std::string(label.substr(2, n - 4))});
        row.push_back({kLightGrey, std::string(label.substr(n - 2, 1))});
        row.push_back({kDarkGrey, std::string(label.substr(n - 1, 1))});
    } else {
        row.push_back({kLightGrey, std::string(label)});
    }
    row.push_back({kDarkGrey, std::string(" ") + kSquare + lines(18 - (n + 1) / 2)});
    row.push_back({kLightGrey, lines(12)});
    row.push_back({kWhite, lines(7) + kTopRight});
    return row;
}

FrameRow shiftedLeft(FrameRow row) {
    // One byte goes and one comes, so the width holds. Without a byte after the corner nothing
    // could be removed, and an empty last run would make size() - 1 wrap round.
    if (row.empty() || row.front().bytes.size() < 2 || row.back().bytes.empty()) return row;
    row.front().bytes.erase(1, 1);
    std::string& last = row.back().bytes;
    last.insert(last.size() - 1, 1, kLine);
    return row;
}

}  // namespace marq
