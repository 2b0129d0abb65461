/*
 * Recognises the codes of a display file from one byte at a time. read lets through the bytes that
 * take no part in a code and hands the others to the step that step_ names, while text_ collects
 * what a code has brought so far. A step answers with an empty result while the code is pending,
 * with an act once it is complete, or with text to show when it fails. Completing or failing a
 * code ends in forget, so the next byte starts from idle.
 */
#include "door/screen/code_reader.h"

#include "platform/ascii.h"
#include "platform/avatar.h"
#include "support/text_routines.h"

namespace marq {

namespace {

namespace ascii = platform::ascii;

// Introducers and the bytes that always pass through.
constexpr std::uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlE = 5, kCtrlG = 7, kCtrlW = 23;
constexpr std::uint8_t kCtrlF = kCallerFieldCode, kCtrlK = kSystemFieldCode;

constexpr std::string_view kClearScreenCode = "CLS@";

CodeRead shown(std::string_view text) {
    CodeRead r;
    r.text.assign(text);
    return r;
}

CodeRead single(std::uint8_t b) { return shown(std::string_view(reinterpret_cast<const char*>(&b), 1)); }

CodeRead acting(CodeAct act) {
    CodeRead r;
    r.act = act;
    return r;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "@Y" + "nnn-mmm": the prompt numbers are bytes; a larger number is taken
// as the highest prompt number.
std::uint8_t promptNumber(std::string_view digits) {
    std::uint16_t n = textToWord(digits);
    return static_cast<std::uint8_t>(n > 255 ? 255 : n);
}

}  // namespace

void CodeReader::forget() {
    introducer_ = CodeIntroducer::at;
    step_ = CodeStep::idle;
    text_.clear();
}

// The result is built before forget runs, because collected may be a view into text_, which forget
// clears.
CodeRead CodeReader::failBack(std::string_view introducer, std::string_view collected) {
    CodeRead r = shown(introducer);
    r.text += collected;
    forget();
    return r;
}

CodeRead CodeReader::idleStep(std::uint8_t b) {
    switch (b) {
        case '@':
            step_ = CodeStep::introduced;
            introducer_ = CodeIntroducer::at;
            text_.clear();
            return CodeRead();
        case kCtrlA: return acting(CodeAct::waitForEnter);
        case kCtrlD: return acting(CodeAct::pagePausingOn);
        case kCtrlE: return acting(CodeAct::pagePausingOff);
        case kCtrlF:
        case kCtrlK:
            introducer_ = b == kCtrlF ? CodeIntroducer::callerField : CodeIntroducer::systemField;
            step_ = CodeStep::introduced;
            // The introducer and the letter to come count as two columns; fieldStep adds one for
            // each dot.
            fieldWidth_ = 2;
            return CodeRead();
        case kCtrlG: return acting(CodeAct::bell);
        case kCtrlW: return acting(CodeAct::pause);
        default: return single(b);
    }
}

CodeRead CodeReader::atCodeStep(std::uint8_t b) {
    const char c = static_cast<char>(b);
    if ((c == 'X' || c == 'Y') && text_.empty()) {
        step_ = c == 'X' ? CodeStep::colourDigits : CodeStep::number;
        return CodeRead();
    }
    // Behind collected text an X or Y is dropped, so "@CXLS@" still clears.
    if (c == 'X' || c == 'Y') return CodeRead();
    text_ += c;
    // The code stays pending while the text is a beginning of "CLS@": "@CL" waits, "@CA" comes
    // back as "@CA". A second '@' straight after the first fails too and shows "@@", without
    // starting a new code.
    if (!kClearScreenCode.starts_with(text_.view())) return failBack("@", text_.view());
    if (text_.view() != kClearScreenCode) return CodeRead();
    forget();
    return acting(CodeAct::clearScreen);
}

CodeRead CodeReader::colourStep(std::uint8_t b) {
    // This step serves both "@X" and Ctrl-K "[", so the introducer decides what a failure shows.
    // Only that opening is shown, not a digit already taken.
    const std::string_view failText = introducer_ == CodeIntroducer::at ? std::string_view("@X") : std::string_view("\x0b[");
    if (hexDigitValue(static_cast<char>(b)) == 255) return failBack(failText, {});
    text_ += static_cast<char>(b);
    if (text_.size() < 2) return CodeRead();
    CodeRead r = acting(CodeAct::colour);
    // The first digit is the high half: "1F" gives 16 * 1 + 15 = 31.
    r.colour = static_cast<std::uint8_t>(16 * hexDigitValue(text_[0]) + hexDigitValue(text_[1]));
    forget();
    return r;
}

CodeRead CodeReader::promptStep(std::uint8_t b) {
    const char c = static_cast<char>(b);
    // Counted from 1 and taken before the character is added: in "003-012" the dash is at position
    // 4 and the last digit at 7.
    const std::size_t position = text_.size() + 1;
    text_ += c;
    if (position < 7) {
        const bool fits = position == 4 ? c == '-' : isDigit(c);
        if (!fits) return failBack("@Y", text_.view());
        return CodeRead();
    }
    // The seventh character completes the code whatever it is; one that is
    // no digit shows "@Y" behind the prompt.
    CodeRead r = acting(CodeAct::prompt);
    r.first = promptNumber(text_.view().substr(0, 3));
    r.last = promptNumber(text_.view().substr(4, 3));
    if (!isDigit(c)) r.text = "@Y";
    forget();
    return r;
}

CodeRead CodeReader::languageTextStep(std::uint8_t b) {
    text_ += static_cast<char>(b);
    // The byte is added before the test, so a failure shows it along with the digits before it.
    if (!isDigit(static_cast<char>(b))) return failBack("\x0b]", text_.view());
    if (text_.size() < 3) return CodeRead();
    CodeRead r = acting(CodeAct::languageText);
    r.number = textToWord(text_.view());
    forget();
    return r;
}

CodeRead CodeReader::fileNameStep(std::uint8_t b) {
    // The bar ends the name and is not part of it. The file field holds 12 characters, the length
    // of a full 8.3 DOS name.
    if (b == '|') {
        CodeRead r = acting(CodeAct::displayFile);
        r.file = CountedString<12>(text_.view());
        forget();
        return r;
    }
    text_ += static_cast<char>(b);
    if (b < 32 || b > 127) return failBack("\x0b!", text_.view());
    return CodeRead();
}

CodeRead CodeReader::fieldStep(std::uint8_t b) {
    const char c = static_cast<char>(b);
    if (c == '.') {
        // Dots stand between introducer and letter: Ctrl-F, three dots and 'A' give width 5. At
        // 255 further dots are swallowed without effect.
        if (fieldWidth_ < 255) ++fieldWidth_;
        return CodeRead();
    }
    const bool system = introducer_ == CodeIntroducer::systemField;
    if (system) {
        // These characters have a meaning of their own after Ctrl-K only; after Ctrl-F, '[', '!'
        // and 'X' are ordinary fields of the caller.
        switch (c) {
            case '[': step_ = CodeStep::colourDigits; return CodeRead();
            case ']': step_ = CodeStep::number; return CodeRead();
            case '!': step_ = CodeStep::fileName; return CodeRead();
            case 'X': forget(); return acting(CodeAct::hangUp);
            case '/': forget(); return acting(CodeAct::clearToEol);
            default: break;
        }
    }
    CodeRead r = acting(CodeAct::field);
    // Copied before forget, which sets introducer_ back to at.
    r.fields = introducer_;
    r.letter = c;
    r.width = fieldWidth_;
    forget();
    return r;
}

// A byte passed through leaves the pending code untouched: "@CL", a line feed and "S@" show the
// line feed and then clear the screen.
CodeRead CodeReader::read(std::uint8_t b, bool insideSequence) {
    // Operand bytes of an ANSI or AVATAR sequence are never codes, and a line
    // end may stand inside a pending code.
    if (insideSequence || b == ascii::kLineFeed || b == ascii::kReturn || b == platform::avatar::kCommand ||
        b == platform::avatar::kRepeat || b == ascii::kEscape)
        return single(b);
    // The introduced, colourDigits and number steps are shared between introducers, so step_ alone
    // does not tell which code is being read.
    const bool at = introducer_ == CodeIntroducer::at;
    switch (step_) {
        case CodeStep::idle: return idleStep(b);
        case CodeStep::introduced: return at ? atCodeStep(b) : fieldStep(b);
        case CodeStep::colourDigits: return colourStep(b);
        case CodeStep::number: return at ? promptStep(b) : languageTextStep(b);
        case CodeStep::fileName: return fileNameStep(b);
    }
    // Reached only if step_ holds a value the switch does not list; the reader then returns to
    // idle and shows the byte.
    forget();
    return single(b);
}

}  // namespace marq
