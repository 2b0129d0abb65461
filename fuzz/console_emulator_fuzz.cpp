// The local screen's ANSI/AVATAR interpreter fed arbitrary bytes, in chunks
// (a sequence may be split anywhere), in a text window of any size, with
// the mute flag switching between chunks. After every chunk the cursor
// must stand inside the window and the recorded colours must be colours;
// and a second interpreter, stepped through the same bytes one at a time,
// must have drawn the same screen, with the same cursor, attribute,
// colours and open sequence: the chunked path takes its shortcuts, the
// byte-by-byte path none.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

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
    // Chunks of 1 to 32 bytes, or of 256 to 760 (the interpreter works
    // through a long text a piece at a time).
    const std::size_t chunk = (data[3] & 0x40) != 0 ? 256 + (data[3] & 0x3Fu) * 8 : 1 + (data[3] & 0x3Fu) % 32;
    struct KeptColours final : marq::EmulatorSink {
        std::uint8_t textColor = 0, textBackground = 0;
        bool muted = false;
        void recordColours(std::uint8_t foreground, std::uint8_t background) override {
            textColor = foreground;
            textBackground = background;
        }
        bool localMuted() const override { return muted; }
    } sink, stepSink;
    marq::LocalEmulator emulator(console);
    emulator.bind(&sink);
    LocalConsole stepConsole;
    stepConsole.setWindow(left, top, right, bottom);
    marq::LocalEmulator stepper(stepConsole);
    stepper.bind(&stepSink);

    const std::string_view text = marq::fuzz::asView(data + 4, size - 4);
    for (std::size_t at = 0, n = 0; at < text.size(); at += chunk, ++n) {
        sink.muted = stepSink.muted = (data[3] & 0x80) != 0 && n % 3 == 2;
        const std::string_view piece = text.substr(at, chunk);
        emulator.feed(piece);
        for (const char c : piece) stepper.step(static_cast<std::uint8_t>(c));
        const LocalConsole::Window w = console.window();
        check(w.left == left && w.right == right && w.top == top && w.bottom == bottom, "the window moved");
        check(console.whereX() >= 1 && console.whereX() <= right - left + 1, "cursor column outside the window");
        check(console.whereY() >= 1 && console.whereY() <= bottom - top + 1, "cursor row outside the window");
        check(sink.textColor < 16 && sink.textBackground < 16, "recorded colour out of range");

        check(std::memcmp(console.memory(), stepConsole.memory(), LocalConsole::kMemoryBytes) == 0,
              "the screen differs from stepping byte by byte");
        check(console.whereX() == stepConsole.whereX() && console.whereY() == stepConsole.whereY(),
              "the cursor differs from stepping byte by byte");
        check(console.attribute() == stepConsole.attribute(), "the attribute differs from stepping byte by byte");
        check(sink.textColor == stepSink.textColor && sink.textBackground == stepSink.textBackground,
              "the recorded colours differ from stepping byte by byte");
        check(emulator.ansiState() == stepper.ansiState() && emulator.avatarState() == stepper.avatarState(),
              "the open sequence differs from stepping byte by byte");
    }
    return 0;
}
