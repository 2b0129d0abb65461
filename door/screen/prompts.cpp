/*
 * Shows a prompt and holds the caller until Enter, either as a fixed text centred on the row or as
 * an animation played from a numbered file. The animated way settles on a file number, reads that
 * file into memory and closes it, then loops over the frames, cutting each one out of the buffer
 * by line number. Where no animation can be shown, control goes to the fixed prompt instead.
 */
#include "door/screen/prompts.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "door/input/key_input.h"
#include "door/runtime/door_state.h"
#include "door/screen/language_text.h"
#include "door/screen/output.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/pc_colours.h"
#include "support/dos_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace ascii = platform::ascii;
namespace colour = platform::colour;

constexpr std::uint16_t kPressEnterText = 258;
constexpr std::size_t kMaxPromptFile = 65535;
// Bounds the random search: draws may repeat and the numbers may have no files, so without a limit
// the loop could run forever.
constexpr int kPromptDraws = 254;

// raPath + "PROMPTS\PROMPT." + n, with "/" where the system directory is
// written the Linux way.
std::string promptFilePath(int n) {
    const std::string_view ra = doorState().raPath.view();
    return std::string(ra) + "PROMPTS" + platform::separatorToAppend(ra) + "PROMPT." + std::to_string(n);
}

// The four fields of a prompt file's first line, each a byte.
struct PromptHeader {
    std::uint8_t frames = 0;
    bool bounce = false;
    std::uint8_t delay = 0;
    std::uint8_t column = 0;
};

// Values above 255 are held at 255; the cast alone would wrap 300 to 44.
std::uint8_t headerNumber(std::string_view field) {
    std::uint16_t v = textToWord(field);
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

PromptHeader readPromptHeader(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (fields.size() < 4) {
        std::size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    // A short line gives fewer than four fields; the padding makes the missing ones empty, so the
    // indexing below stays in range. Two blanks in a row give an empty field and push the later
    // ones along.
    fields.resize(4);
    PromptHeader h;
    h.frames = headerNumber(fields[0]);
    h.bounce = upperText(fields[1]) == "YES";
    h.delay = headerNumber(fields[2]);
    h.column = headerNumber(fields[3]);
    return h;
}

std::string_view withoutTrailingSpaces(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

void playPrompt(const std::string& buffer) {
    DoorState& st = doorState();
    const PromptHeader h = readPromptHeader(lineOfBuffer(1, buffer).view());
    int frame = 1;
    bool backwards = false;
    for (;;) {
        // With 3 frames the bounce shows 1 2 3 3 2 1 1 2: the step to 4 or 0 is undone here, so
        // each end frame is shown twice. Without bounce the order is 1 2 3 1.
        if (h.bounce) {
            if (frame > h.frames) {
                backwards = true;
                --frame;
            }
            if (frame < 1) {
                backwards = false;
                ++frame;
            }
        } else if (frame > h.frames) {
            frame = 1;
        }
        writeText("\r");
        moveCursor(h.column);
        writeText(withoutTrailingSpaces(lineOfBuffer(static_cast<std::uint16_t>(frame + 1), buffer).view()));
        // The rest of the line is cleared in black, then the frame's own
        // colour is put back for what follows.
        const std::uint8_t foreground = st.textColor;
        const std::uint8_t background = st.textBackground;
        setColor(colour::kBlack);
        clearToEol();
        setBackground(background);
        setForeground(foreground);
        frame += backwards ? -1 : 1;
        delayTicks(h.delay);
        KeyEvent key;
        pollKey(key);
        if (key.character() == ascii::kReturn) return;
    }
}

}  // namespace

void pressEnterPrompt() {
    writeRaw("\r");
    // A prompt of 30 characters starts at column 40 - 15 = 25.
    const Text prompt = languageText(kPressEnterText);
    // The colour prefix counts in the length, as it always has.
    moveCursor(static_cast<std::int16_t>(40 - static_cast<int>(prompt.size()) / 2));
    setColor(colour::kWhite);
    writeText(languageText(kPressEnterText));
    waitForEnter();
}

void animatedPrompt(std::uint8_t first, std::uint8_t random, std::uint8_t last) {
    if ((first == 0 && random == 0) || !doorState().ansiOn || (first == 0 && last == 0)) {
        pressEnterPrompt();
        return;
    }
    int n = first;
    if (random != 0) {
        std::minstd_rand generator(static_cast<std::uint32_t>(hundredthsInHour()) + 1);
        // A range written backwards ("@Y005-001") is taken the right way round.
        const int low = std::min(first, last);
        const int high = std::max(first, last);
        bool found = false;
        for (int draw = 0; draw < kPromptDraws && !found; ++draw) {
            // With low 3 and high 7 the remainder is 0 to 4, so n is 3 to 7. With last 0 every
            // draw is 1.
            n = last == 0 ? 1 : low + static_cast<int>(generator() % static_cast<unsigned>(high - low + 1));
            found = fileExists(promptFilePath(n));
        }
        if (!found) {
            pressEnterPrompt();
            return;
        }
    }
    DosFile file;
    // Also catches a fixed number whose file does not exist, as only random numbers were checked
    // above.
    if (file.open(promptFilePath(n), 1, OpenMode::ReadOnly) != 0) {
        pressEnterPrompt();
        return;
    }
    std::string buffer(kMaxPromptFile, '\0');
    buffer.resize(file.readAvailable(buffer.data(), buffer.size()));
    file.host().close();
    playPrompt(buffer);
}

// Walks from the start of the buffer on every call. A line over 255 bytes is split and shifts the
// numbers after it: 300 bytes before a CR count as two lines, of 255 and 45.
Text lineOfBuffer(std::uint16_t n, std::string_view bytes) {
    if (n == 0) return Text();
    std::size_t pos = 0;
    for (std::uint16_t line = 1;; ++line) {
        if (pos >= bytes.size()) return Text();
        if (bytes[pos] == '\n') ++pos;
        const std::size_t start = pos;
        while (pos < bytes.size() && bytes[pos] != '\r' && pos - start < 255) ++pos;
        const std::string_view text = bytes.substr(start, pos - start);
        if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
        if (line == n) return Text(text);
    }
}

}  // namespace marq
