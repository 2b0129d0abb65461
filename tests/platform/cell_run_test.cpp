// The 32-at-a-time run step, in its vector form and its portable form, on
// the same texts and cells: where a run ends, and which bytes of the 64
// bytes of cells it changes.
#include "platform/cell_run.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace marq::platform::cell_run {
namespace {

// 32 bytes of text in which bytes below 32, high bytes and zeros all come
// up often, from a seed.
std::array<std::uint8_t, 32> someText(std::uint32_t& seed) {
    std::array<std::uint8_t, 32> t{};
    for (std::uint8_t& b : t) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t r = seed >> 8;
        b = static_cast<std::uint8_t>(r % 5 == 0 ? r % 32 : r % 256);
    }
    return t;
}

std::uint64_t referenceBelow32Bits(const std::array<std::uint8_t, 32>& text) {
    std::uint64_t bits = std::uint64_t{1} << 32;
    for (std::size_t i = 0; i < 32; ++i)
        if (text[i] < 32) bits |= std::uint64_t{1} << i;
    return bits;
}

TEST(CellRun, BothFormsFindTheBytesBelow32) {
    std::uint32_t seed = 5;
    for (int round = 0; round < 2000; ++round) {
        const std::array<std::uint8_t, 32> text = someText(seed);
        const std::uint64_t want = referenceBelow32Bits(text);
        EXPECT_EQ(portable::below32Bits(text.data()), want) << "round " << round;
        EXPECT_EQ(below32Bits(text.data()), want) << "round " << round;
    }
}

TEST(CellRun, BothFormsStoreExactlyTheFirstNCells) {
    std::uint32_t seed = 11;
    for (int n = 0; n <= 32; ++n) {
        for (int round = 0; round < 50; ++round) {
            const std::array<std::uint8_t, 32> text = someText(seed);
            std::array<std::uint8_t, 64> before{};
            for (std::uint8_t& b : before) b = static_cast<std::uint8_t>(seed++ * 7);
            const std::uint8_t attribute = static_cast<std::uint8_t>(seed >> 3);

            std::array<std::uint8_t, 64> want = before;
            for (int i = 0; i < n; ++i) {
                want[static_cast<std::size_t>(2 * i)] = text[static_cast<std::size_t>(i)];
                want[static_cast<std::size_t>(2 * i + 1)] = attribute;
            }
            std::array<std::uint8_t, 64> byPortable = before, byFast = before;
            portable::storeCells(byPortable.data(), text.data(), n, attribute);
            storeCells(byFast.data(), text.data(), n, attribute);
            EXPECT_EQ(byPortable, want) << "n " << n;
            EXPECT_EQ(byFast, want) << "n " << n;
        }
    }
}

}  // namespace
}  // namespace marq::platform::cell_run
