#include "fuzz/fuzz_platform.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console/emulate_local.h"
#include "door/door_wiring.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"

namespace marq::fuzz {

namespace {

// Starts at 10:00 on a Tuesday and moves by what the door waits or sleeps.
class FuzzClock final : public platform::Clock {
public:
    platform::LocalTime now() override {
        const std::int64_t inDay = (kStart + ms_) % (24 * 3600 * 1000);
        platform::LocalTime t;
        t.year = 2026;
        t.month = 12;
        t.day = 22;
        t.dayOfWeek = 2;
        t.hour = static_cast<int>(inDay / 3600000);
        t.minute = static_cast<int>(inDay / 60000 % 60);
        t.second = static_cast<int>(inDay / 1000 % 60);
        t.hundredths = static_cast<int>(inDay / 10 % 100);
        return t;
    }
    void sleepMs(int ms) override { ms_ += ms > 0 ? ms : 0; }
    void waitForInput(int maxMs) override { ms_ += maxMs > 0 ? maxMs : 1; }

private:
    static constexpr std::int64_t kStart = 10 * 3600 * 1000;
    std::int64_t ms_ = 0;
};

// A caller who has carrier, takes every byte and presses Enter whenever the
// door reads: with the keyboard below, every wait for Enter ends at once.
class FuzzLine final : public platform::CallerLine {
public:
    void setLine(std::uint32_t, int, char, int) override {}
    void send(std::string_view bytes) override { sent += bytes.size(); }
    void flush() override {}
    bool charReady() override { return true; }
    std::uint8_t receive() override { return '\r'; }
    bool carrier() override { return true; }
    void setDtr(bool) override {}
    void purgeOutput() override {}
    void purgeInput() override {}
    int inputFd() const override { return -1; }

    std::size_t sent = 0;
};

// The sysop's keyboard: Enter, whenever asked.
class EnterKeyboard final : public platform::LocalKeyboard {
public:
    bool keyReady() override { return true; }
    std::uint16_t readKey() override { return 0x1C0D; }
    int inputFd() const override { return -1; }
};

class NullView final : public platform::ScreenView {
public:
    void present(const platform::LocalConsole&) override {}
    void plainText(std::string_view) override {}
    void bell() override {}
    void suspend() override {}
    void resume() override {}
    void restore() override {}
};

class NullSpeaker final : public platform::Speaker {
public:
    void tone(int) override {}
    void silence() override {}
};

FuzzClock gClock;
FuzzLine gLine;
EnterKeyboard gKeyboard;
NullView gView;
NullSpeaker gSpeaker;

void removeScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDir(), ignored);
}

}  // namespace

const std::string& scratchDir() {
    // Under TMPDIR (tools/fuzz.sh points it into the build directory: a
    // run that ends on its time limit may skip the exit handler). Kept
    // alive to the very end: the exit handler that removes the directory
    // runs after static objects may have gone.
    static const std::string* const dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/marq-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        auto* path = new std::string(pattern + "/");
        std::atexit(removeScratchDir);
        return path;
    }();
    return *dir;
}

void writeScratchFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(scratchDir() + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void clearScratchDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratchDir(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void resetDoor() {
    platform::services() = platform::Services{&gClock, &gKeyboard, &gView, &gSpeaker, &gLine};
    gLine.sent = 0;
    platform::localConsole().reset();
    doorHooks() = DoorHooks{};
    wireOutputHooks();
    resetDoorState();
    resetOutputState();
    resetEmulation();
    DoorState& st = doorState();
    bindEmulator(&doorStateSink());
    // Idle polls let the fake clock move on, as they do in the door.
    st.yieldWhenIdle = true;
}

std::vector<std::string_view> splitInput(std::string_view input, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = input.find(separator);
        parts.push_back(input.substr(0, at));
        if (at == std::string_view::npos) return parts;
        input.remove_prefix(at + separator.size());
    }
}

std::size_t bytesSentToCaller() { return gLine.sent; }

}  // namespace marq::fuzz
