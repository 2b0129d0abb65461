// The frame of the split-screen chat, row by row, as coloured runs of
// code page 437 characters: the sysop's window between rows 1 and 11, the
// key help on row 12, the caller's window between rows 13 (with the
// caller's name in it) and 23. Each row is 80 columns wide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marq {

struct FrameRun {
    std::uint8_t colour;
    std::string bytes;
};
using FrameRow = std::vector<FrameRun>;

// Row 1, with " SYSOP " in the middle.
FrameRow chatTopBorder();
// Rows 11 and 23.
FrameRow chatBottomBorder();
// Row 12.
FrameRow chatKeyHelp();
// Row 13, with the label centred; its letters are shaded from the ends
// when it has four or more.
FrameRow chatCallerBorder(std::string_view label);

// The row as the sysop's own redraw shows it: everything after the corner
// one column further left, the gap closed by a line before the end corner.
FrameRow shiftedLeft(FrameRow row);

}  // namespace marq
