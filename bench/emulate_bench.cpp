// Throughput of the local screen's ANSI/AVATAR interpreter on a display-file
// sized text: colour changes, positioning, clearing and AVATAR repeats among
// runs of plain text, handed over in the door's 255-byte texts.
#include <benchmark/benchmark.h>

#include <string>

#include "console/emulate_local.h"
#include "platform/services.h"

namespace {

std::string makeAnsiText(std::size_t size) {
    std::string s;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    while (s.size() < size) {
        switch (next() % 8) {
            case 0:
                s += "\x1b[" + std::to_string(next() % 2) + ";" + std::to_string(30 + next() % 8) + ";" +
                     std::to_string(40 + next() % 8) + "m";
                break;
            case 1:
                s += "\x1b[" + std::to_string(1 + next() % 25) + ";" + std::to_string(1 + next() % 80) + "H";
                break;
            case 2:
                s += "\x1b[K\x1b[3C\x1b[s\x1b[u";
                break;
            case 3:
                s += std::string("\x19") + static_cast<char>(0xC4) + static_cast<char>(next() % 60);
                break;
            case 4:
                s += std::string("\x16\x01") + static_cast<char>(next() & 0xFF) + "\x16\x08\x05\x0A";
                break;
            default:
                s += "The quick brown fox jumps over the lazy dog.\r\n";
                break;
        }
    }
    return s;
}

void BM_EmulateLocal(benchmark::State& state) {
    const std::string text = makeAnsiText(static_cast<std::size_t>(state.range(0)));
    marq::platform::ScopedServices services{marq::platform::Services{}};
    marq::resetEmulation();
    for (auto _ : state) {
        for (std::size_t i = 0; i < text.size(); i += 255)
            marq::emulateLocal(std::string_view(text).substr(i, 255));
        benchmark::DoNotOptimize(marq::platform::localConsole().memory());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EmulateLocal)->Arg(64 << 10)->Arg(1 << 20);

void BM_EmulatePlainText(benchmark::State& state) {
    std::string text;
    while (text.size() < (256u << 10)) text += "Plain text without any sequence, line after line.\r\n";
    marq::platform::ScopedServices services{marq::platform::Services{}};
    marq::resetEmulation();
    for (auto _ : state) {
        for (std::size_t i = 0; i < text.size(); i += 255)
            marq::emulateLocal(std::string_view(text).substr(i, 255));
        benchmark::DoNotOptimize(marq::platform::localConsole().memory());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EmulatePlainText);

}  // namespace
