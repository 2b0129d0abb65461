// Throughput of the local screen's ANSI/AVATAR interpreter on a display-file
// sized text: colour changes, positioning, clearing and AVATAR repeats among
// runs of plain text, handed over in the door's 255-byte texts. And on a
// 5 MB ANSI art stream, against xterm.js headless on the same bytes when
// MARQ_XTERM_NODE_PATH names the node_modules folder it was installed
// into (see README.md, "Performance"), and against libvterm when the
// benchmarks were built with it (Debian libvterm-dev).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_art.h"
#include "bench_files.h"
#include "console/emulate_local.h"
#include "platform/cp437.h"
#include "platform/services.h"

#ifdef MARQ_HAVE_LIBVTERM
#include <vterm.h>
#endif

namespace {

// A sink like the door's: the colours kept in two fields, the mute flag
// read from a third.
class KeptColours final : public marq::EmulatorSink {
public:
    KeptColours() { marq::bindEmulator(this); }
    ~KeptColours() { marq::bindEmulator(nullptr); }
    KeptColours(const KeptColours&) = delete;
    KeptColours& operator=(const KeptColours&) = delete;
    void recordColours(std::uint8_t foreground, std::uint8_t background) override {
        textColor = foreground;
        textBackground = background;
    }
    bool localMuted() const override { return muted; }
    std::uint8_t textColor = 0, textBackground = 0;
    bool muted = false;
};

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
    KeptColours sink;
    marq::resetEmulation();
    for (auto _ : state) {
        for (std::size_t i = 0; i < text.size(); i += 255)
            marq::emulateLocal(std::string_view(text).substr(i, 255));
        benchmark::DoNotOptimize(marq::platform::localConsole().memory());
        benchmark::DoNotOptimize(sink.textColor);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EmulateLocal)->Arg(64 << 10)->Arg(1 << 20);

void BM_EmulatePlainText(benchmark::State& state) {
    std::string text;
    while (text.size() < (256u << 10)) text += "Plain text without any sequence, line after line.\r\n";
    marq::platform::ScopedServices services{marq::platform::Services{}};
    KeptColours sink;
    marq::resetEmulation();
    for (auto _ : state) {
        for (std::size_t i = 0; i < text.size(); i += 255)
            marq::emulateLocal(std::string_view(text).substr(i, 255));
        benchmark::DoNotOptimize(marq::platform::localConsole().memory());
        benchmark::DoNotOptimize(sink.textColor);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EmulatePlainText);

// The value of "key=" in the reference script's output line, or 0.
double wordValue(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(key + "=");
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + key.size() + 1);
}

// xterm.js on the stream: its best round in MB/s, or 0 without it.
double xtermReferenceMBps(const std::string& art) {
    const char* nodePath = std::getenv("MARQ_XTERM_NODE_PATH");
    if (nodePath == nullptr || *nodePath == '\0') return 0;
    marq::bench::BenchDir dir;
    const std::string file = dir.path() + "art.ans";
    marq::bench::writeWholeFile(file, art);
    const std::string command =
        "NODE_PATH='" + std::string(nodePath) + "' node '" MARQ_XTERM_SCRIPT "' '" + file + "' 2>&1";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return 0;
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    ::pclose(p);
    return wordValue(out, "best_MBps");
}

#ifdef MARQ_HAVE_LIBVTERM
// libvterm on the stream, with its screen layer keeping the cells of an
// 80x25 terminal without scrollback: its best round in MB/s (MB of the
// stream as the door sends it). Like the xterm.js script it is handed each
// 255-byte piece as the characters the bytes stand for (bytes from 128 up
// as their code page 437 glyphs, in UTF-8), encoded before the clock
// starts, so that both draw the same characters into the same cells.
double libvtermReferenceMBps(const std::string& art, int rounds) {
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < art.size(); i += 255) {
        std::string piece;
        for (unsigned char b : std::string_view(art).substr(i, 255)) {
            if (b < 0x80)
                piece.push_back(static_cast<char>(b));
            else
                marq::platform::appendUtf8(piece, marq::platform::cp437ToUnicode(b));
        }
        pieces.push_back(std::move(piece));
    }
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    double best = 1e9;
    for (int round = 0; round < rounds + 2; ++round) {  // two warm-up rounds
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& piece : pieces) vterm_input_write(vt, piece.data(), piece.size());
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round >= 2) best = std::min(best, t);
    }
    vterm_free(vt);
    return static_cast<double>(art.size()) / 1048576 / best;
}
#endif

void BM_EmulateAnsiArt(benchmark::State& state) {
    const std::string art = marq::bench::makeAnsiArt(std::size_t{5} << 20);
    marq::platform::ScopedServices services{marq::platform::Services{}};
    KeptColours sink;
    marq::resetEmulation();
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < art.size(); i += 255)
            marq::emulateLocal(std::string_view(art).substr(i, 255));
        benchmark::DoNotOptimize(marq::platform::localConsole().memory());
        benchmark::DoNotOptimize(sink.textColor);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(art.size()));
    // Best rounds on both sides: the least disturbed by other work.
    const double own = static_cast<double>(art.size()) / 1048576 / best;
    state.counters["best_MBps"] = own;
    const double xterm = xtermReferenceMBps(art);
    if (xterm > 0) {
        state.counters["xterm_best_MBps"] = xterm;
        state.counters["ratio"] = own / xterm;
    }
#ifdef MARQ_HAVE_LIBVTERM
    const double vterm = libvtermReferenceMBps(art, 18);
    state.counters["libvterm_best_MBps"] = vterm;
    state.counters["ratio_libvterm"] = own / vterm;
#endif
}
BENCHMARK(BM_EmulateAnsiArt)->Unit(benchmark::kMillisecond);

}  // namespace
