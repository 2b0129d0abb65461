#include "door/screen/display_file.h"

#include <algorithm>
#include <array>
#include <string>

#include "console/emulate_local.h"
#include "door/input/key_input.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "platform/dos_path.h"
#include "platform/services.h"
#include "support/dos_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"

namespace marq {

namespace {

constexpr std::size_t kBlockBytes = 80;

// The base name with a dot at its end: the extension given (the dot and up
// to three characters) is taken off. Only the file name part is looked at,
// so a dot in a directory name (C:\RA.220\TEXT\, ./text/) is left alone.
std::string baseWithDot(std::string_view name) {
    std::string base(name);
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < base.size(); ++i)
        if (platform::isPathSeparator(base[i])) nameStart = i + 1;
    std::size_t dot = base.find('.', nameStart);
    if (dot != std::string::npos) base.erase(dot, 4);
    base += '.';
    return base;
}

std::string chosenVariant(const std::string& base, const CallerEmulation& e) {
    std::string ext = "ASC";
    auto consider = [&](bool when, const char* candidate) {
        if (when && fileExists(base + candidate)) ext = candidate;
    };
    consider(!e.plainAscii && e.ansiOn, "ANS");
    consider(!e.plainAscii && e.avatarOn, "AVT");
    consider(!e.plainAscii, "PCB");
    consider(!e.plainAscii && e.ripOn, "RIP");
    // No variant at all: the open fails and names the file this caller's
    // emulation wanted (TAGEDIT.ANS for an ANSI caller), not the plain-text
    // fall-back nobody drew.
    if (ext == "ASC" && !e.plainAscii && !fileExists(base + ext))
        return base + (e.ripOn ? "RIP" : e.avatarOn ? "AVT" : e.ansiOn ? "ANS" : "ASC");
    return base + ext;
}

CallerEmulation emulationOf(const DoorState& st) { return {st.plainAscii, st.ansiOn, st.avatarOn, st.ripOn}; }

// Display files are only read; opening them for reading alone also works
// on a text directory the door may not write to. One that cannot be opened
// is the run's to tell: the first such screen goes into its log line.
bool openForReading(DosFile& file, const std::string& path) {
    int error = 0;
    if (openFile(file, path, 1, OpenMode::ReadOnly, &error)) return true;
    DoorState& st = doorState();
    if (st.unshownScreen.empty()) {
        st.unshownScreen = file.path().str();
        st.unshownScreenError = error;
    }
    return false;
}

// A display file in blocks of kBlockBytes, read from the file a few
// kilobytes at a time: the checks between blocks stay as often as they
// were, at a fraction of the reads (each a round trip on a network file
// system). A read error ends the file as its end would.
class BlockReader {
public:
    explicit BlockReader(DosFile& file) : file_(file) {}
    // The next block; empty at the end of the file.
    std::string_view next() {
        if (pos_ == len_) {
            pos_ = 0;
            len_ = file_.readAvailable(buffer_.data(), buffer_.size());
        }
        const std::size_t n = std::min(kBlockBytes, len_ - pos_);
        const std::string_view block(buffer_.data() + pos_, n);
        pos_ += n;
        return block;
    }

private:
    DosFile& file_;
    std::array<char, 64 * kBlockBytes> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// The ANSI variant for the local screen of a RIP caller, shown without code
// expansion while the caller gets the RIP file.
void showAnsiLocally(const std::string& base, bool wasMuted) {
    DosFile ansi;
    if (!openForReading(ansi, base + "ANS")) return;
    DoorState& st = doorState();
    // The emulator records the colours it draws in as the caller's; the
    // caller never sees this picture, so its record is kept as it was, or
    // a later setColor of the picture's last colour would send nothing.
    const std::uint8_t callerColour = st.textColor;
    const std::uint8_t callerBackground = st.textBackground;
    BlockReader blocks(ansi);
    bool drawn = false;
    for (std::string_view block; !(block = blocks.next()).empty();) {
        if (wasMuted) continue;
        // Muted for the output layer, but the emulator must draw these.
        st.localMuted = false;
        emulateLocal(block);
        st.localMuted = true;
        drawn = true;
    }
    ansi.host().close();
    st.textColor = callerColour;
    st.textBackground = callerBackground;
    // Text written after the display shows locally in the caller's colour.
    if (drawn) platform::localConsole().setAttribute(static_cast<std::uint8_t>(callerColour + 16 * callerBackground));
}

// No key is read during a display, but the key poll's checks go on between
// blocks: the time limit, and every 0.9 s the carrier and the rest of the
// housekeeping, so that a caller who hangs up in a long display ends the
// door then. What they would draw (a warning, a message box) waits for the
// next key poll, so that it never lands inside the screen.
void keepWatch() { checkTimeWhileDrawing(); }

enum class KeyCheck { goOn, stop };

KeyCheck checkKeys(const CharSet& stopKeys, const CharSet& pauseKeys, std::uint8_t& key) {
    if (stopKeys.none() && pauseKeys.none()) return KeyCheck::goOn;
    KeyEvent event;
    pollKey(event);
    if (event.code == 0) return KeyCheck::goOn;
    const char raw = static_cast<char>(event.character());
    const auto ch = static_cast<std::uint8_t>(upperText(std::string_view(&raw, 1))[0]);
    if (stopKeys.test(ch)) {
        key = ch;
        return KeyCheck::stop;
    }
    if (pauseKeys.test(ch)) {
        do pollKey(event);
        while (event.code == 0);
    }
    return KeyCheck::goOn;
}

}  // namespace

std::string displayFileVariant(std::string_view name, const CallerEmulation& emulation) {
    return chosenVariant(baseWithDot(name), emulation);
}

std::uint8_t displayFile(std::string_view name, const CharSet& stopKeys, const CharSet& pauseKeys) {
    DoorState& st = doorState();
    std::uint8_t key = 0;
    const bool wasMuted = st.localMuted;
    if (name.empty()) return 0;
    const DisplayWork work;
    const std::string base = baseWithDot(name);
    DosFile file;
    if (!openForReading(file, chosenVariant(base, emulationOf(st)))) return 0;
    if (st.ripOn) {
        st.localMuted = true;
        showAnsiLocally(base, wasMuted);
        writeText("\r");
    }
    BlockReader blocks(file);
    for (std::string_view block; !(block = blocks.next()).empty();) {
        writeText(block);
        keepWatch();
        if (checkKeys(stopKeys, pauseKeys, key) == KeyCheck::stop) break;
    }
    file.host().close();
    st.localMuted = wasMuted;
    return key;
}

}  // namespace marq
