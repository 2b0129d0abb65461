// Cost per byte of the caller's line framing: a screen sent the way the
// output layer sends it (one byte per call) through Telnet's framing and
// the UTF-8 conversion, and a caller's typing with window-size reports
// among it taken off again.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/telnet_filter.h"
#include "platform/utf8_charset.h"

namespace {

// A box-drawn ANSI screen: colours, positions, CP437 frame characters, text.
std::string screenBytes() {
    std::string s = "\x1b[0m\x1b[2J";
    for (int row = 1; row <= 24; ++row) {
        s += "\x1b[" + std::to_string(row) + ";1H\x1b[1;34m\xba\x1b[0;37m";
        s += "Upload tag line with some text \xc4\xc4\xc4 and a block \xdb\xdb\xff ";
        s += std::string(20, '\xcd') + "\x1b[1;34m\xba\r\n";
    }
    return s;
}

void telnetEncode(benchmark::State& state) {
    const std::string screen = screenBytes();
    std::string out;
    for (auto _ : state) {
        out.clear();
        marq::platform::TelnetEncoder e;
        for (char c : screen) e.encode(std::string_view(&c, 1), out);
        e.finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(telnetEncode);

void utf8Encode(benchmark::State& state) {
    const std::string screen = screenBytes();
    std::string out;
    for (auto _ : state) {
        out.clear();
        marq::platform::Utf8Encoder e;
        for (char c : screen) e.encode(std::string_view(&c, 1), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(utf8Encode);

void telnetFilterTyping(benchmark::State& state) {
    std::string typed;
    static constexpr char kWindowSize[] = "\xff\xfa\x1f\x00\x84\x00\x2b\xff\xf0";
    for (int i = 0; i < 200; ++i) typed += "tag line\xff\xff\r\n" + std::string(kWindowSize, sizeof kWindowSize - 1);
    for (auto _ : state) {
        marq::platform::TelnetFilter f;
        std::size_t n = 0;
        for (char c : typed) {
            f.feed(static_cast<std::uint8_t>(c));
            while (f.hasData()) n += f.takeData();
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * typed.size()));
}
BENCHMARK(telnetFilterTyping);

}  // namespace
