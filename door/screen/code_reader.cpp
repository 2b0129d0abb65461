#include "door/screen/code_reader.h"

#include <optional>
#include <string>
#include <string_view>

#include "door/input/key_input.h"
#include "door/runtime/door_state.h"
#include "door/screen/code_fields.h"
#include "door/screen/display_file.h"
#include "door/screen/language_text.h"
#include "door/screen/macro_state.h"
#include "door/screen/output.h"
#include "door/screen/prompts.h"
#include "platform/avatar.h"
#include "records/user_record.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

// Introducers and the bytes that always pass through.
constexpr std::uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6, kCtrlG = 7, kCtrlK = 11, kCtrlW = 23;
constexpr std::uint8_t kLineFeed = 10, kReturn = 13, kEsc = 27;

constexpr std::string_view kClearScreenCode = "CLS@";

// How deep texts brought in by codes (display files, language texts, the
// animated prompt) may nest inside the text being written. A file or text
// that brings in itself, directly or through another, would otherwise
// recurse until the stack runs out; a code past the limit is dropped.
constexpr int kNestingLimit = 4;
int gNestingDepth = 0;

// The allowance of the display being written (DisplayWork).
int gOpenDisplays = 0;
int gTextsLeft = 0;

// Runs the nested writing of a code, one level deeper; nothing when the
// depth or the display's allowance is reached.
template <typename Show>
void nested(Show show) {
    const DisplayWork work;
    if (gNestingDepth >= kNestingLimit || gTextsLeft == 0) return;
    --gTextsLeft;
    struct Level {
        Level() { ++gNestingDepth; }
        ~Level() { --gNestingDepth; }  // also when the program ends inside
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    } level;
    show();
}

Text single(std::uint8_t b) { return Text(std::string_view(reinterpret_cast<const char*>(&b), 1)); }

Text failBack(std::string_view introducer, std::string_view collected) {
    Text t(introducer);
    t += collected;
    forgetPendingCode();
    return t;
}

// A letter that is no field shows as it came: the introducer, then the
// letter.
Text introducerText(std::uint8_t introducer, char code) {
    Text t;
    t += static_cast<char>(introducer);
    t += code;
    return t;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A field value fitted to the width its code was written with: numbers
// (other than 0) right-aligned, everything else cut or padded on the right.
Text fitted(const Text& v, std::size_t width) {
    Text out;
    if (textToLong(v.view()) != 0) {
        if (width > v.size()) out = Text(std::string(width - v.size(), ' '));
        out += v.view().substr(0, width);
    } else {
        out = Text(v.view().substr(0, width));
        while (out.size() < width) out += ' ';
    }
    return out;
}

Text idleStep(std::uint8_t b) {
    PendingCode& m = pendingCode();
    DoorState& st = doorState();
    switch (b) {
        case '@':
            m.step = CodeStep::introduced;
            m.introducer = CodeIntroducer::at;
            m.text.clear();
            return Text();
        case kCtrlA:
            waitForEnter();
            return Text();
        case kCtrlD:
        case kCtrlE: {
            std::uint8_t bits = st.callerRecord.attributes1();
            setBit(&bits, UserRecord::kAttr1PagePausing, b == kCtrlD ? 1 : 0);
            st.callerRecord.setAttributes1(bits);
            return Text();
        }
        case kCtrlF:
        case kCtrlK:
            m.introducer = b == kCtrlF ? CodeIntroducer::callerField : CodeIntroducer::systemField;
            m.step = CodeStep::introduced;
            m.fieldWidth = 2;
            return Text();
        case kCtrlG:
            if (st.remoteActive)
                sendRaw("\a");
            else
                beepTicks(1200, 4);
            return Text();
        case kCtrlW:
            delayTicks(18);
            // A text of pauses is a long wait; the key poll's checks (the
            // time limit, the carrier) go on, and what they would draw
            // waits for the end of the text.
            checkTimeWhileDrawing();
            return Text();
        default: return single(b);
    }
}

Text atCodeStep(std::uint8_t b) {
    PendingCode& m = pendingCode();
    const char c = static_cast<char>(b);
    if ((c == 'X' || c == 'Y') && m.text.empty()) {
        m.step = c == 'X' ? CodeStep::colourDigits : CodeStep::number;
        return Text();
    }
    // Behind collected text an X or Y is dropped, so "@CXLS@" still clears.
    if (c == 'X' || c == 'Y') return Text();
    m.text += c;
    if (!kClearScreenCode.starts_with(m.text.view())) return failBack("@", m.text.view());
    if (m.text.view() == kClearScreenCode) {
        forgetPendingCode();
        clearScreen();
    }
    return Text();
}

Text colourStep(std::uint8_t b) {
    PendingCode& m = pendingCode();
    const std::string_view failText = m.introducer == CodeIntroducer::at ? std::string_view("@X") : std::string_view("\x0b[");
    if (hexDigitValue(static_cast<char>(b)) == 255) return failBack(failText, {});
    m.text += static_cast<char>(b);
    if (m.text.size() < 2) return Text();
    const std::uint8_t attribute =
        static_cast<std::uint8_t>(16 * hexDigitValue(m.text[0]) + hexDigitValue(m.text[1]));
    forgetPendingCode();
    setColor(attribute);
    return Text();
}

// "@Y" + "nnn-mmm": the prompt numbers are bytes; a larger number is taken
// as the highest prompt number.
std::uint8_t promptNumber(std::string_view digits) {
    std::uint16_t n = textToWord(digits);
    return static_cast<std::uint8_t>(n > 255 ? 255 : n);
}

Text promptStep(std::uint8_t b) {
    PendingCode& m = pendingCode();
    const char c = static_cast<char>(b);
    const std::size_t position = m.text.size() + 1;
    if (position < 7) {
        m.text += c;
        const bool fits = position == 4 ? c == '-' : isDigit(c);
        if (!fits) return failBack("@Y", m.text.view());
        return Text();
    }
    m.text += c;
    const std::string_view text = m.text.view();
    const std::uint8_t first = promptNumber(text.substr(0, 3));
    const std::uint8_t last = promptNumber(text.substr(4, 3));
    forgetPendingCode();
    nested([&] { animatedPrompt(first, 1, last); });
    return isDigit(c) ? Text() : Text("@Y");
}

Text languageTextStep(std::uint8_t b) {
    PendingCode& m = pendingCode();
    m.text += static_cast<char>(b);
    if (!isDigit(static_cast<char>(b))) return failBack("\x0b]", m.text.view());
    if (m.text.size() < 3) return Text();
    const std::uint16_t n = textToWord(m.text.view());
    forgetPendingCode();
    nested([&] { writeText(languageText(n)); });
    return Text();
}

Text fileNameStep(std::uint8_t b) {
    PendingCode& m = pendingCode();
    if (b == '|') {
        CountedString<12> name(m.text.view());
        forgetPendingCode();
        nested([&] { displayFile(doorState().textPath + name, CharSet(), CharSet()); });
        return Text();
    }
    m.text += static_cast<char>(b);
    if (b < 32 || b > 127) return failBack("\x0b!", m.text.view());
    return Text();
}

Text fieldStep(std::uint8_t b) {
    PendingCode& m = pendingCode();
    const char c = static_cast<char>(b);
    if (c == '.') {
        if (m.fieldWidth < 255) ++m.fieldWidth;
        return Text();
    }
    const bool system = m.introducer == CodeIntroducer::systemField;
    if (system) {
        switch (c) {
            case '[': m.step = CodeStep::colourDigits; return Text();
            case ']': m.step = CodeStep::number; return Text();
            case '!': m.step = CodeStep::fileName; return Text();
            default: break;
        }
    }
    const std::size_t width = m.fieldWidth;
    forgetPendingCode();
    if (system && systemAction(c)) return Text();
    const std::optional<Text> value = system ? systemField(c) : callerField(c);
    // A letter that is no field is fitted like a value.
    Text v = value ? *value : introducerText(system ? kCtrlK : kCtrlF, c);
    if (!v.empty() && width > 2) v = fitted(v, width);
    return v;
}

}  // namespace

DisplayWork::DisplayWork() {
    if (gOpenDisplays++ == 0) gTextsLeft = kTexts;
}
DisplayWork::~DisplayWork() { --gOpenDisplays; }

Text expandChar(std::uint8_t b, bool insideSequence) {
    // Operand bytes of an ANSI or AVATAR sequence are never codes, and a line
    // end may stand inside a pending code.
    if (insideSequence || b == kLineFeed || b == kReturn || b == platform::avatar::kCommand ||
        b == platform::avatar::kRepeat || b == kEsc)
        return single(b);
    const PendingCode& m = pendingCode();
    const bool at = m.introducer == CodeIntroducer::at;
    switch (m.step) {
        case CodeStep::idle: return idleStep(b);
        case CodeStep::introduced: return at ? atCodeStep(b) : fieldStep(b);
        case CodeStep::colourDigits: return colourStep(b);
        case CodeStep::number: return at ? promptStep(b) : languageTextStep(b);
        case CodeStep::fileName: return fileNameStep(b);
    }
    forgetPendingCode();
    return single(b);
}

}  // namespace marq
