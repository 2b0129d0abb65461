// Cost of bringing the sysop's terminal up to the screen image: a full
// redraw, and the usual small change between two waits.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/local_console.h"
#include "platform/screen_painter.h"

namespace {

// The character is 0xB0 plus a remainder of 40, so raising salt by one alters every cell: at x=1,
// y=1, salt 1 gives 0xB3 and salt 2 gives 0xB4.
void fillScreen(marq::platform::LocalConsole& con, int salt) {
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            con.putCell(x, y, static_cast<std::uint8_t>(0xB0 + (x + y + salt) % 40),
                        static_cast<std::uint8_t>((x / 8 + y + salt) & 0xFF));
}

void BM_PaintFullScreen(benchmark::State& state) {
    marq::platform::LocalConsole con;
    marq::platform::ScreenPainter painter;
    std::string out;
    int salt = 0;
    for (auto _ : state) {
        // The new salt leaves no cell as the last round painted it. The 2000 putCell calls are
        // inside the timed loop and count towards the result.
        fillScreen(con, ++salt);
        out.clear();
        painter.paint(con, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Size of the last round's output, not a sum, as out is cleared in each round.
    state.counters["bytes_out"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PaintFullScreen);

void BM_PaintStatusLineChange(benchmark::State& state) {
    marq::platform::LocalConsole con;
    marq::platform::ScreenPainter painter;
    fillScreen(con, 0);
    std::string out;
    // Painted once before the timed loop, so that the rounds don't include the first full screen.
    painter.paint(con, out);
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        // Six digits that all change with each tick: column 70 shows 1 at tick 1 and 2 at tick 2.
        for (int x = 70; x <= 75; ++x) con.putCell(x, 24, static_cast<std::uint8_t>('0' + (tick + x) % 10), 0x70);
        out.clear();
        painter.paint(con, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PaintStatusLineChange);

}  // namespace
