#include "door/screen/output.h"

#include <string>

#include "console/emulate_local.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "door/screen/code_fields.h"
#include "door/screen/language_text.h"
#include "platform/avatar.h"
#include "platform/pc_colours.h"
#include "platform/services.h"
#include "records/user_record.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace avatar = platform::avatar;

// ANSI colour numbers by PC colour 0..7 (the PC counts blue as 1, ANSI red).
constexpr const char* kForeground[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
constexpr const char* kBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

platform::LocalConsole& local() { return platform::localConsole(); }

bool colourCaller() {
    const DoorState& st = doorState();
    return st.ansiOn || st.avatarOn;
}

std::uint8_t recordedColour() {
    const DoorState& st = doorState();
    return static_cast<std::uint8_t>(st.textColor + 16 * st.textBackground);
}

void recordColour(std::uint8_t attribute) {
    DoorState& st = doorState();
    st.textColor = attribute & 15;
    st.textBackground = attribute >> 4;
}

// How deep texts brought in by codes (display files, language texts, the
// animated prompt) may nest inside the text being written. A file or text
// that brings in itself, directly or through another, would otherwise
// recurse until the stack runs out; a code past the limit is dropped.
constexpr int kNestingLimit = 4;

OutputState gState;
OutputHooks gHooks;

void runHook(void (*hook)()) {
    if (hook != nullptr) hook();
}

// Runs the nested writing of a code, one level deeper; nothing when the
// depth or the display's allowance is reached.
template <typename Show>
void nested(Show show) {
    const DisplayWork work;
    if (gState.nestingDepth >= kNestingLimit || gState.textsLeft == 0) return;
    --gState.textsLeft;
    struct Level {
        Level() { ++gState.nestingDepth; }
        ~Level() { --gState.nestingDepth; }  // also when the program ends inside
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    } level;
    show();
}

void setPagePausing(bool on) {
    DoorState& st = doorState();
    std::uint8_t bits = st.callerRecord.attributes1();
    setBit(&bits, UserRecord::kAttr1PagePausing, on ? 1 : 0);
    st.callerRecord.setAttributes1(bits);
}

void bell() {
    if (doorState().remoteActive)
        sendRaw("\a");
    else
        beepTicks(1200, 4);
}

void pause() {
    delayTicks(18);
    // A text of pauses is a long wait; the key poll's checks (the time
    // limit, the carrier) go on, and what they would draw waits for the end
    // of the text.
    runHook(gHooks.checkTimeWhileDrawing);
}

void show(std::string_view text) {
    if (text.empty()) return;
    sendRaw(text);
    emulateLocal(text);
}

void carryOut(const CodeRead& r) {
    switch (r.act) {
        case CodeAct::none: break;
        case CodeAct::colour: setColor(r.colour); break;
        case CodeAct::clearScreen: clearScreen(); break;
        case CodeAct::clearToEol: clearToEol(); break;
        case CodeAct::hangUp:
            if (doorState().remoteActive) hangUp();
            break;
        case CodeAct::bell: bell(); break;
        case CodeAct::pause: pause(); break;
        case CodeAct::pagePausingOn: setPagePausing(true); break;
        case CodeAct::pagePausingOff: setPagePausing(false); break;
        case CodeAct::waitForEnter: runHook(gHooks.waitForEnter); break;
        case CodeAct::field: show(fieldText(r.fields, r.letter, r.width)); break;
        case CodeAct::languageText: nested([&] { writeText(languageText(r.number)); }); break;
        case CodeAct::displayFile:
            nested([&] {
                if (gHooks.displayFile != nullptr) gHooks.displayFile(doorState().textPath + r.file);
            });
            break;
        case CodeAct::prompt:
            nested([&] {
                if (gHooks.animatedPrompt != nullptr) gHooks.animatedPrompt(r.first, r.last);
            });
            break;
    }
    show(r.text);
}

}  // namespace

OutputState& outputState() { return gState; }

void resetOutputState() { gState = OutputState{}; }

OutputHooks& outputHooks() { return gHooks; }

DisplayWork::DisplayWork() {
    if (gState.openDisplays++ == 0) gState.textsLeft = kTexts;
}
DisplayWork::~DisplayWork() { --gState.openDisplays; }

// ANSI has no code that clears intensity or blink alone: only a reset does.
std::string ansiColourSequence(std::uint8_t from, std::uint8_t to) {
    std::uint8_t diff = from ^ to;
    std::string seq = "\x1b[";
    if ((~to & diff & 0x88) != 0) {
        seq += "0;";
        diff = 7 ^ to;
    }
    if (diff & 0x08) seq += "1;";
    if (diff & 0x80) seq += "5;";
    if (diff & 0x07) {
        seq += kForeground[to & 7];
        seq += ';';
    }
    if (diff & 0x70) {
        seq += kBackground[(to >> 4) & 7];
        seq += ';';
    }
    seq.back() = 'm';
    return seq;
}

void writeText(std::string_view text) {
    for (char c : text) {
        // One byte at a time: a code may act (set a colour, show a file) in
        // the middle of the text, and the reader asks the emulator whether
        // the bytes before have left it inside a sequence.
        carryOut(gState.reader.read(static_cast<std::uint8_t>(c), emulationBusy()));
    }
}

void writeLine(std::string_view text) {
    writeText(text);
    writeText("\r\n");
}

void writeRaw(std::string_view bytes) {
    sendRaw(bytes);
    if (!doorState().localMuted) local().write(bytes);
}

void sendRaw(std::string_view bytes) {
    const DoorState& st = doorState();
    if (st.remoteActive && !bytes.empty()) fossilSendText(st.comPort, bytes);
}

void setColor(std::uint8_t attribute) {
    DoorState& st = doorState();
    if (!colourCaller()) return;
    const std::uint8_t current = recordedColour();
    if (attribute == current) return;
    std::string seq;
    if (st.avatarOn) {
        seq = {avatar::kCommand, avatar::kAttribute, static_cast<char>(attribute & 127)};
        if (attribute & 128) seq += {avatar::kCommand, avatar::kBlink};
    } else {
        seq = ansiColourSequence(current, attribute);
    }
    sendRaw(seq);
    if (!st.localMuted) local().setAttribute(attribute);
    recordColour(attribute);
}

void setForeground(std::uint8_t colour) {
    setColor(static_cast<std::uint8_t>(colour + 16 * doorState().textBackground));
}

void setBackground(std::uint8_t colour) { setColor(static_cast<std::uint8_t>(doorState().textColor + 16 * colour)); }

void forceColor(std::uint8_t attribute) {
    DoorState& st = doorState();
    st.textColor ^= 15;
    st.textBackground ^= 15;
    setColor(attribute);
}

void clearScreen() {
    DoorState& st = doorState();
    // A plain-text caller's screen is never cleared; the local one is kept
    // as it is too, so that both stay alike.
    if (!colourCaller()) return;
    if (!st.localMuted) local().clearWindow();
    if (st.avatarOn) {
        sendRaw("\x0c");
        // An AVATAR terminal takes attribute 3 after a clear. The local
        // console takes it as well, or text written next would show in
        // another colour locally than on the caller's screen.
        recordColour(platform::colour::kCyan);
        if (!st.localMuted) local().setAttribute(platform::colour::kCyan);
    } else {
        // ANSI.SYS and the BBS terminals home the cursor with the clear, as
        // the local console does; xterm, PuTTY and their kind keep it where
        // it was, so the home is sent as well.
        sendRaw("\x1b[2J\x1b[H");
    }
}

void clearToEol() {
    const DoorState& st = doorState();
    if (!st.localMuted) local().clearToEol();
    if (st.avatarOn)
        sendRaw(std::string{avatar::kCommand, avatar::kClearToEnd});
    else if (st.ansiOn)
        sendRaw("\x1b[K");
}

void gotoXY(std::uint8_t column, std::uint8_t row) {
    const DoorState& st = doorState();
    if (!st.remoteActive) {
        if (!st.plainAscii && !st.localMuted) local().gotoXY(column, row);
        return;
    }
    if (st.avatarOn) {
        if (!st.localMuted) local().gotoXY(column, row);
        sendRaw(std::string{avatar::kCommand, avatar::kPosition, static_cast<char>(row), static_cast<char>(column)});
    } else if (st.ansiOn) {
        if (!st.localMuted) local().gotoXY(column, row);
        sendRaw("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
    }
}

void gotoPacked(std::uint16_t position) {
    gotoXY(static_cast<std::uint8_t>(position & 0xFF), static_cast<std::uint8_t>(position >> 8));
}

void moveCursor(std::int16_t n) {
    const DoorState& st = doorState();
    if (n == 0) return;
    const int steps = n;
    if (!st.localMuted) local().gotoXY(local().whereX() + steps, local().whereY());
    if (!st.remoteActive) return;
    if (st.plainAscii) {
        sendRaw(std::string(static_cast<std::size_t>(steps > 0 ? steps : -steps), steps > 0 ? ' ' : '\b'));
    } else if (st.ansiOn) {
        std::string seq = "\x1b[";
        if (steps > 1) seq += std::to_string(steps);
        if (steps < -1) seq += std::to_string(-steps);
        seq += steps > 0 ? 'C' : 'D';
        sendRaw(seq);
    } else {
        const char direction = static_cast<char>(steps > 0 ? avatar::kRight : avatar::kLeft);
        std::string seq;
        for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) seq += {avatar::kCommand, direction};
        sendRaw(seq);
    }
}

}  // namespace marq
