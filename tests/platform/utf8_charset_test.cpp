/*
 * Checks both directions of a UTF-8 line, mostly the sending one: code page 437 bytes go in and
 * UTF-8 comes out, while ANSI and AVATAR sequences keep their bytes. The first test drives the
 * encoder alone; the second goes through a Utf8Line wrapped around a scripted line. Both depend on
 * state kept between calls, since a sequence or a character may arrive in pieces.
 */
#include "platform/utf8_charset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/scripted_line.h"
#include "platform/utf8_line.h"

namespace marq::platform {
namespace {

TEST(Utf8Encoder, CharactersGoAsUtf8AndSequencesAndControlsStayAsTheyAre) {
    struct Case {
        const char* what;
        std::string sent;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"box characters", "\xda\xc4\xbf\xb3\xdb", "┌─┐│█"},
        {"accented letters and ASCII", "caf\x82 \xe1", "café ß"},
        {"control bytes", "\r\n\a\b\t\x0c\x7f", "\r\n\a\b\t\x0c\x7f"},
        {"an ANSI colour, then text", "\x1b[1;33;44m\xc4", "\x1b[1;33;44m─"},
        {"ANSI position and clear", "\x1b[5;10H\x1b[K\x1b[2J\xb0", "\x1b[5;10H\x1b[K\x1b[2J░"},
        {"a two-byte escape", "\x1b" "7\xc4", "\x1b" "7─"},
        {"AVATAR attribute operand", "\x16\x01\xdb\xdb", "\x16\x01\xdb█"},
        {"AVATAR position operands", "\x16\x08\x85\xc8\xc8", "\x16\x08\x85\xc8╚"},
        {"AVATAR repeat's character and count", "\x19\xc4\x90\xc4", "\x19\xc4\x90─"},
        {"AVATAR commands without operands", "\x16\x07\xc4\x16\x02\xc4", "\x16\x07─\x16\x02─"},
        {"a sequence broken off by a character", "\x1b[1\xc4", "\x1b[1─"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string whole;
        Utf8Encoder e;
        e.encode(c.sent, whole);
        EXPECT_EQ(whole, c.shown);
        std::string split;
        // A fresh encoder gets the same case one byte per call: where the sender cuts a sequence
        // must not change the result.
        Utf8Encoder s;
        for (char ch : c.sent) s.encode(std::string(1, ch), split);
        EXPECT_EQ(split, c.shown);
    }
}

TEST(Utf8Line, AHalfTypedCharacterWaitsAndTheRestOfTheLineGoesThrough) {
    auto inner = std::make_unique<testing::ScriptedLine>();
    // Taken before the move, because the line owns the object afterwards and the test still has to
    // type into it.
    testing::ScriptedLine& scripted = *inner;
    Utf8Line line(std::move(inner));
    scripted.type("\xe2\x94");
    EXPECT_FALSE(line.charReady());
    scripted.type("\x80");
    ASSERT_TRUE(line.charReady());
    EXPECT_EQ(line.receive(), 0xC4);
    EXPECT_FALSE(line.charReady());

    // The command 0x16 0x01 takes one operand, so 0x1f passes unchanged in its own call, and 0xc9
    // after it is a character again.
    line.send("\x16\x01");
    line.send("\x1f");
    line.send("\xc9");
    line.flush();
    EXPECT_EQ(scripted.sent(), "\x16\x01\x1f╔");
    scripted.type("\xe2");
    EXPECT_FALSE(line.charReady());
    line.purgeInput();
    scripted.type("\x94\x80");
    EXPECT_FALSE(line.charReady());  // the rest of a purged character is no character
}

}  // namespace
}  // namespace marq::platform
