/*
 * Checks the prompts that hold the door until the caller presses Enter, and the splitting of a
 * text buffer into numbered lines. The prompt tests write a language file, and frame files where
 * needed, then queue keys on the simulated line, run the prompt and compare the bytes sent. Keys
 * have to be queued or scheduled first, since the prompt call does not return before it has read
 * an Enter.
 */
#include "door/screen/prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/door_output_fixture.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"

namespace marq {
namespace {

using testing::DoorFilesTest;
using testing::Emulation;

class PressEnterPromptTest : public DoorFilesTest {};

TEST_F(PressEnterPromptTest, CentresText258AndWaitsForEnter) {
    writeLanguageFile({{258, {0x0F, std::string(20, 'P')}}}, 300);
    line.type("a\r");
    pressEnterPrompt();
    // 20 characters and a 4-character prefix: 40 - 24 / 2 = 28 to the right.
    EXPECT_EQ(sent(), "\r\x1b[28C\x1b[1m" + std::string(20, 'P'));
    EXPECT_EQ(line.pendingInput(), "");
    EXPECT_EQ(localRow(1), std::string(28, ' ') + std::string(20, 'P'));
}

TEST_F(PressEnterPromptTest, APromptTextThatPlaysThePromptEnds) {
    // Text 258 with the prompt code in it brings in the prompt again, and
    // with it text 258: a few levels, each waiting for its Enter, then done.
    writeLanguageFile({{258, {0x0F, "P@Y000-000"}}}, 300);
    // Twenty Enters are more than the eight levels allowed, so the nesting limit ends the prompt
    // and not a lack of input.
    line.type(std::string(20, '\r'));
    pressEnterPrompt();
    const std::string out = sent();
    const std::size_t levels = static_cast<std::size_t>(std::count(out.begin(), out.end(), 'P'));
    EXPECT_GE(levels, 3u);
    EXPECT_LE(levels, 8u);
    // Each level sends one P and takes one Enter, so the keys left over must match the count of P.
    EXPECT_EQ(line.pendingInput(), std::string(20 - levels, '\r'));
}

TEST(LineOfBuffer, LinesEndAtCrWithAnLfDropped) {
    const std::string data = "one\r\ntwo\rthree\r\n\r\nlast";
    const std::vector<std::string> lines = {"", "one", "two", "three", "", "last", ""};
    for (std::uint16_t n = 0; n < lines.size(); ++n) EXPECT_EQ(lineOfBuffer(n, data).str(), lines[n]) << n;
    const std::string longLine = std::string(300, 'a') + "\rb";
    EXPECT_EQ(lineOfBuffer(1, longLine).str(), std::string(255, 'a'));
    EXPECT_EQ(lineOfBuffer(2, longLine).str(), std::string(45, 'a'));
    EXPECT_EQ(lineOfBuffer(3, longLine), "b");
}

class AnimatedPromptTest : public DoorFilesTest {
protected:
    AnimatedPromptTest() {
        writeLanguageFile({{258, {0, "Press Enter"}}}, 300);
        dir.makeDir("PROMPTS");
    }

    void writePrompt(int n, const std::string& header) {
        dir.write("PROMPTS/PROMPT." + std::to_string(n), header + "\r\nF1\r\nF2\r\nF3\r\n");
    }

    // The frames shown, in order, by their digits.
    std::string framesShown() const {
        // Neither the cursor and colour codes nor "Press Enter" hold a capital F, so an empty
        // result means that no frame was played.
        std::string frames;
        const std::string s = sent();
        for (std::size_t at = s.find('F'); at != std::string::npos; at = s.find('F', at + 1))
            if (at + 1 < s.size()) frames += s[at + 1];
        return frames;
    }
};

TEST_F(AnimatedPromptTest, BounceShowsEachTurningFrameTwice) {
    writePrompt(1, "3 YES 4 10");
    // The header asks for 3 frames, bouncing, 220 ms each, 10 columns in. Enter at 2640 ms
    // therefore comes after exactly 12 frames.
    line.typeAt(12 * 220, "\r");
    animatedPrompt(1, 0, 0);
    EXPECT_EQ(framesShown(), "123321123321");
    EXPECT_EQ(clock.sleptMs(), 12 * 220);
    // Each frame from column 11 of the current line.
    EXPECT_EQ(sent().substr(0, 8), "\r\x1b[10CF1");
    EXPECT_EQ(screen().charAt(11, 1), 'F');
}

TEST_F(AnimatedPromptTest, LoopStartsOverAfterTheLastFrame) {
    writePrompt(1, "3 no 4 0");
    line.typeAt(7 * 220, "\r");
    animatedPrompt(1, 0, 0);
    EXPECT_EQ(framesShown(), "1231231");
    EXPECT_EQ(sent().substr(0, 3), "\rF1");
}

TEST_F(AnimatedPromptTest, FrameDropsTrailingBlanksAndClearsTheRestInBlack) {
    dir.write("PROMPTS/PROMPT.1", "1 NO 0 0\r\n@X0EHello   \r\n");
    line.type("\r");
    animatedPrompt(1, 0, 0);
    // Bold yellow needs the 0 in "0;30" to drop the bold before the erase; the frame's colour is
    // then set again, so the record stays 14.
    EXPECT_EQ(sent(), "\r\x1b[1;33mHello\x1b[0;30m\x1b[K\x1b[1;33m");
    EXPECT_EQ(doorState().textColor, 14);
}

TEST_F(AnimatedPromptTest, MalformedHeaderShowsLineTwoEveryTime) {
    dir.write("PROMPTS/PROMPT.1", "garbage\r\nonly\r\nnever\r\n");
    doorState().yieldWhenIdle = true;
    // A key other than Enter does not end the prompt.
    line.typeOnWait("x");
    line.typeOnWait("\r");
    animatedPrompt(1, 0, 0);
    std::string frame = "\ronly\x1b[30m\x1b[K\x1b[37m";
    EXPECT_EQ(sent(), frame + frame + frame + frame);
}

TEST_F(AnimatedPromptTest, RandomDrawFindsTheFileInTheRange) {
    writePrompt(7, "1 NO 0 0");
    line.type("\r");
    // Of the numbers 1 to 7 only PROMPT.7 exists, so a frame can come from no other file.
    animatedPrompt(7, 1, 7);
    EXPECT_EQ(framesShown(), "1");
}

TEST_F(AnimatedPromptTest, PlainPromptWithoutAnsiOrFile) {
    writePrompt(1, "3 YES 4 10");
    setEmulation(Emulation::avatar);
    line.type("\r");
    animatedPrompt(1, 0, 0);
    EXPECT_EQ(framesShown(), "");
    EXPECT_NE(sent().find("Press Enter"), std::string::npos);

    setEmulation(Emulation::ansi);
    clearSent();
    line.type("\r");
    animatedPrompt(9, 0, 0);
    EXPECT_NE(sent().find("Press Enter"), std::string::npos);

    clearSent();
    line.type("\r");
    // PROMPT.1 exists, yet number 0 with this range still gives the plain prompt.
    animatedPrompt(0, 0, 5);
    EXPECT_NE(sent().find("Press Enter"), std::string::npos);
}

TEST_F(AnimatedPromptTest, PromptCodeOfTheCodeReaderPlaysIt) {
    writePrompt(2, "1 NO 0 0");
    line.type("\r");
    writeText("@Y002-002!");
    EXPECT_EQ(framesShown(), "1");
    // The text behind the code is sent only after the prompt has had its Enter.
    EXPECT_EQ(sent().back(), '!');
}

}  // namespace
}  // namespace marq
