// The local screen's ANSI/AVATAR interpreter fed arbitrary bytes, in chunks
// (a sequence may be split anywhere), in a text window of any size, with
// the mute flag switching between chunks. After every chunk the cursor
// must stand inside the window and the recorded colours must be colours.
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "console/local_emulator.h"
#include "fuzz/fuzz_platform.h"
#include "platform/local_console.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "console emulator: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using marq::platform::LocalConsole;
    if (size < 4) return 0;
    LocalConsole console;
    // A window of any place and size on the 80 x 25 screen.
    const int left = 1 + data[0] % LocalConsole::kColumns;
    const int right = left + data[1] % (LocalConsole::kColumns - left + 1);
    const int top = 1 + data[2] % LocalConsole::kRows;
    const int bottom = top + (data[2] >> 5) % (LocalConsole::kRows - top + 1);
    console.setWindow(left, top, right, bottom);
    const std::size_t chunk = 1 + data[3] % 32;
    struct KeptColours final : marq::EmulatorSink {
        std::uint8_t textColor = 0, textBackground = 0;
        bool muted = false;
        void recordColours(std::uint8_t foreground, std::uint8_t background) override {
            textColor = foreground;
            textBackground = background;
        }
        bool localMuted() const override { return muted; }
    } sink;
    std::uint8_t& textColor = sink.textColor;
    std::uint8_t& textBackground = sink.textBackground;
    bool& muted = sink.muted;
    marq::LocalEmulator emulator(console);
    emulator.bind(&sink);

    const std::string_view text = marq::fuzz::asView(data + 4, size - 4);
    for (std::size_t at = 0, n = 0; at < text.size(); at += chunk, ++n) {
        muted = (data[3] & 0x80) != 0 && n % 3 == 2;
        emulator.feed(text.substr(at, chunk));
        const LocalConsole::Window w = console.window();
        check(w.left == left && w.right == right && w.top == top && w.bottom == bottom, "the window moved");
        check(console.whereX() >= 1 && console.whereX() <= right - left + 1, "cursor column outside the window");
        check(console.whereY() >= 1 && console.whereY() <= bottom - top + 1, "cursor row outside the window");
        check(textColor < 16 && textBackground < 16, "recorded colour out of range");
    }
    return 0;
}
