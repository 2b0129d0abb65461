// The chats through the door's output: a caller on a scripted line, the
// sysop on a scripted keyboard, the two sides' keys in one script in the
// order they are pressed.
#include "door/chat/chat.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <variant>

#include "door/chat/chat_text.h"
#include "door/door_output_fixture.h"
#include "door/screen/output.h"
#include "door/sysop/hot_keys.h"
#include "door/sysop/hot_keys_second.h"
#include "e2e/lib/terminal_model.h"
#include "platform/pc_keys.h"

namespace marq {
namespace {

using testing::DoorOutputTest;
using testing::Emulation;
using testing::bytes;
namespace keys = platform::keys;

// The horizontal frame line in code page 437.
constexpr char kLine = '\xc4';

// Each character becomes a script entry of its own, read as one key.
struct Sysop {
    std::string keys;
};
// The bytes form one script entry and arrive on the line together.
struct Caller {
    std::string bytes;
};
using Step = std::variant<Sysop, Caller>;

// A keyboard that plays a script of both sides: a caller's step is typed on
// the line once the caller's earlier bytes have been read, and a sysop's key
// is only ready while none of the caller's bytes wait.
class BothSidesScript final : public platform::LocalKeyboard {
public:
    BothSidesScript(testing::ScriptedLine& line, std::initializer_list<Step> steps) : line_(line) {
        for (const Step& s : steps) {
            if (const auto* sysop = std::get_if<Sysop>(&s)) {
                for (char c : sysop->keys) steps_.emplace_back(keys::asciiKey(static_cast<std::uint8_t>(c)));
            } else {
                steps_.emplace_back(std::get<Caller>(s).bytes);
            }
        }
    }
    // Polling is what moves the script on. A caller's entry at the front is put on the line and
    // the answer is false, which makes the chat read the line before the next key is offered. This
    // keeps the two sides in the written order, as long as the chat keeps polling both.
    bool keyReady() override {
        if (!line_.pendingInput().empty()) return false;
        while (!steps_.empty() && std::holds_alternative<std::string>(steps_.front())) {
            line_.type(std::get<std::string>(steps_.front()));
            steps_.pop_front();
            return false;
        }
        return !steps_.empty();
    }
    std::uint16_t readKey() override {
        // Valid only after keyReady has returned true: then the front entry is known to be a key.
        // With a caller's entry there, std::get would throw.
        const std::uint16_t k = std::get<std::uint16_t>(steps_.front());
        steps_.pop_front();
        return k;
    }
    int inputFd() const override { return -1; }
    // Bytes typed on the line but not yet read count as unfinished too.
    bool done() const { return steps_.empty() && line_.pendingInput().empty(); }

private:
    testing::ScriptedLine& line_;
    std::deque<std::variant<std::uint16_t, std::string>> steps_;
};

class ChatTest : public DoorOutputTest {
protected:
    // The hot key handlers are hooked in as the door would have them, and the window of 23 rows
    // leaves the rows below it out of the chat's reach.
    ChatTest() {
        doorHooks().actOnHotKeysFirst = &actOnHotKeysFirst;
        doorHooks().actOnHotKeysSecond = &actOnHotKeysSecond;
        doorState().callerRecord.setName("John Smith");
        doorState().yieldWhenIdle = true;
        screen().setWindow(1, 1, 80, 23);
    }
    // Runs one whole chat. The script lives on this stack frame, so the keyboard service must
    // point back to the fixture's own before returning. The scripts end with the sysop's Esc,
    // since the caller's does not end the chat.
    void play(std::initializer_list<Step> steps, std::uint8_t split = 1) {
        BothSidesScript script(line, steps);
        platform::services().keyboard = &script;
        runChat(split);
        platform::services().keyboard = &keyboard;
        EXPECT_TRUE(script.done()) << "the chat ended before the script did";
    }
    // The caller's screen as an ANSI terminal shows what was sent.
    platform::LocalConsole callerScreen() const {
        // The model starts blank and replays everything sent since the last clearSent, so a test
        // that plays several chats has to clear in between to see only the latest.
        e2e::TerminalModel model(e2e::TerminalModel::Encoding::cp437);
        model.feed(sent());
        return model.shown();
    }
    static int count(const std::string& s, const std::string& what) {
        int n = 0;
        for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
    static std::string rowOf(const platform::LocalConsole& s, int y) {
        std::string r = s.rowText(y);
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r;
    }
    // The result points at the argument, so callers keep the screen in a named variable while they
    // loop.
    static std::vector<const platform::LocalConsole*> bothScreens(const platform::LocalConsole& caller) {
        return {&caller, &screen()};
    }
    // Both screens agree on characters and colours of the chat's rows.
    void expectSameScreens() {
        const platform::LocalConsole caller = callerScreen();
        for (int y = 1; y <= 23; ++y)
            for (int x = 1; x <= 80; ++x) {
                ASSERT_EQ(caller.charAt(x, y), screen().charAt(x, y)) << "column " << x << " row " << y;
                // Blanks are compared as characters only; their colours may differ between the two
                // screens.
                if (caller.charAt(x, y) != ' ') {
                    ASSERT_EQ(caller.attributeAt(x, y), screen().attributeAt(x, y)) << "column " << x << " row " << y;
                }
            }
    }
};

TEST_F(ChatTest, TheSplitScreenIsDrawnByteForByteAsTheFramedScreen) {
    play({Sysop{"\x1b"}});
    // Copied before clearSent, because the expected bytes are then produced through the same
    // output and compared with this copy.
    const std::string actual = sent();

    // On the local screen: the title's letters shaded 8, 7, 15, 7, 8 in
    // columns 41..45, the caller's name centred on row 13.
    EXPECT_EQ(screen().rowText(1).substr(36, 9), "\xfe SYSOP \xfe");
    const std::uint8_t shades[5] = {8, 7, 15, 7, 8};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(screen().attributeAt(39 + i, 1), shades[i]) << i;
    EXPECT_EQ(screen().rowText(13).substr(35, 10), "John Smith");
    EXPECT_EQ(screen().attributeAt(36, 13), 8);
    EXPECT_EQ(screen().attributeAt(37, 13), 7);
    EXPECT_EQ(screen().attributeAt(38, 13), 15);
    EXPECT_EQ(screen().attributeAt(44, 13), 7);
    EXPECT_EQ(screen().attributeAt(45, 13), 8);
    EXPECT_EQ(screen().charAt(80, 13), 0xbf);


    // The frame as its texts with colour codes, through the door's writer.
    clearSent();
    DoorState& st = doorState();
    // The writer's colour state decides which codes it sends, so it is set to a known start before
    // the frame is written again.
    st.textColor = 7;
    st.textBackground = 0;
    auto lines = [](int n) { return std::string(static_cast<std::size_t>(n), kLine); };
    // 1 + 7 + 12 + 40 + 12 + 7 + 1 = 80 columns. The first part has no code of its own and takes
    // the bright white left by the text before it.
    const std::string border = std::string("\xc0")
                                   .append(lines(7))
                                   .append("@X07" + lines(12))
                                   .append("@X08" + lines(40))
                                   .append("@X07" + lines(12))
                                   .append("@X0F" + lines(7))
                                   .append("\xd9");
    setBackground(0);
    gotoXY(1, 2);
    forceColor(15);
    clearScreen();
    // This half fills 45 columns: 20 up to the dim part, 16 dim lines and the nine of the title.
    // The next write adds 15 + 12 + 7 + 1 = 35 for a full row.
    writeText(std::string("\xda")
                  .append(lines(7))
                  .append("@X07" + lines(12))
                  .append("@X08" + lines(16))
                  .append("\xfe S@X07Y@X0FS@X07O@X08P \xfe"));
    writeText(lines(15) + "@X07" + lines(12) + "@X0F" + lines(7) + "\xbf");
    gotoXY(1, 11);
    writeText(border);
    gotoXY(1, 12);
    writeText("@X08" + std::string(10, ' ') + "CTRL-W@X0F \xf9 @X07WiPE WiNDOW" + std::string(16, ' ') +
              "@X08CTRL-R@X0F \xf9 @X07REDRAW SCREEN");
    gotoXY(1, 13);
    // The dim line is 18 less half the label's length. For ten letters that is 13, so the label
    // starts in column 36 and the right half ends at column 80.
    writeText("@X0F\xda" + lines(7) + "@X07" + lines(12) + "@X08" + lines(18 - 5) + "\xfe ");
    writeText("J@X07o@X0F");
    writeText("hn Smi");
    writeText("@X07t@X08h");
    writeText(" \xfe" + lines(18 - 5) + "@X07" + lines(12) + "@X0F" + lines(7) + "\xbf");
    gotoXY(1, 23);
    writeText(border);
    // Rows 2 and 14 are the first rows of the sysop's and the caller's window. These moves send
    // bytes even without any text, so their order is part of the comparison.
    gotoXY(1, 2);
    chatWrite(false, true, "");
    gotoXY(1, 14);
    chatWrite(false, true, "");
    gotoXY(1, 14);
    gotoXY(1, 2);  // the sysop's Esc: the cursor to the sysop's line first
    EXPECT_EQ(actual, sent());

}

TEST_F(ChatTest, TheCallersLabelIsCentredAndShadedByItsLength) {
    struct Case {
        const char* handle;
        const char* name;
        std::string label;
        // 41 less half the label's length, rounded down: "Bob" gives 41 - 1 = 40 and "Anna Lee" 41
        // - 4 = 37. The handle is preferred to the name, and USER stands in when both are empty.
        int column;  // where the label starts
        std::vector<std::uint8_t> shades;
    } cases[] = {
        {"", "", "USER", 39, {8, 7, 7, 8}},
        {"Bob", "Robert Roe", "Bob", 40, {7, 7, 7}},
        {"Zed7", "", "Zed7", 39, {8, 7, 7, 8}},
        {"", "Anna Lee", "Anna Lee", 37, {8, 7, 15, 15, 15, 15, 7, 8}},
    };
    for (const Case& c : cases) {
        clearSent();
        doorState().callerRecord.setHandle(c.handle);
        doorState().callerRecord.setName(c.name);
        play({Sysop{"\x1b"}});
        const std::string row = screen().rowText(13);
        EXPECT_EQ(row.substr(static_cast<std::size_t>(c.column - 1), c.label.size()), c.label) << c.label;
        // A blank separates the square from the label on either side. As an index from 0, column -
        // 3 is the screen column two before the label; the one below is two behind its last
        // letter.
        EXPECT_EQ(row[static_cast<std::size_t>(c.column - 3)], '\xfe') << c.label;
        EXPECT_EQ(row[c.column + c.label.size()], '\xfe') << c.label;
        for (std::size_t i = 0; i < c.shades.size(); ++i)
            EXPECT_EQ(screen().attributeAt(c.column + static_cast<int>(i), 13), c.shades[i]) << c.label << " " << i;
        // An odd label length must not shift the right end of the frame.
        EXPECT_EQ(screen().charAt(80, 13), 0xbf) << c.label;
        EXPECT_EQ(screen().charAt(79, 13), 0xc4) << c.label;
    }
}

TEST_F(ChatTest, ALabelIsNeverReadAsDisplayCodes) {
    // "@X4F" has the form of a colour code. Taken as one, it would vanish and recolour the rest;
    // all eight characters must appear instead.
    doorState().callerRecord.setHandle("@X4FEvil");
    play({Sysop{"\x1b"}});
    EXPECT_EQ(screen().rowText(13).substr(36, 8), "@X4FEvil");
    EXPECT_EQ(callerScreen().rowText(13).substr(36, 8), "@X4FEvil");
}

TEST_F(ChatTest, BothSidesTypeInTheirOwnWindowsAndTheCallersEscIsOnlyAKey) {
    // The "!" typed after the caller's Esc must still arrive behind "World", which shows that the
    // chat went on.
    play({Caller{"Hello\rWorld"}, Caller{"\x1b"}, Sysop{"Hi 2U"}, Caller{"!"}, Sysop{"\x1b"}});
    const platform::LocalConsole caller = callerScreen();
    for (const platform::LocalConsole* s : bothScreens(caller)) {
        EXPECT_EQ(rowOf(*s, 2), "Hi 2U");
        EXPECT_EQ(rowOf(*s, 14), "Hello");
        EXPECT_EQ(rowOf(*s, 15), "World!");
        // Colours by character: capitals 11, small letters 3, digits 10,
        // the rest 14.
        EXPECT_EQ(s->attributeAt(1, 2), 11);
        EXPECT_EQ(s->attributeAt(2, 2), 3);
        EXPECT_EQ(s->attributeAt(4, 2), 10);
        EXPECT_EQ(s->attributeAt(6, 15), 14);
    }
    expectSameScreens();
}

TEST_F(ChatTest, TheLastRowScrollsWithWordWrapAndAFullWordStartsANewRow) {
    std::string sysopText;
    // Eight finished rows fill 2 to 9, so the long text starts on row 10, the last of the sysop's
    // window.
    for (int r = 2; r <= 9; ++r) sysopText += "row" + std::to_string(r) + "\r";
    sysopText += std::string(74, 'a') + " wxyz!";  // the 80th character at row 10
    const std::string solid(80, 'S');
    // The 80 letters have no space to wrap at, so they stay on row 14 and the "T" opens row 15.
    play({Sysop{sysopText}, Caller{solid + "T"}, Sysop{"\x1b"}});
    const platform::LocalConsole caller = callerScreen();
    for (const platform::LocalConsole* s : bothScreens(caller)) {
        // The window moves up five rows at once: row7 goes from 7 to 2 and the letters a from 10
        // to 5. The wrapped word follows on row 6, leaving 7 to 10 empty.
        EXPECT_EQ(rowOf(*s, 2), "row7");
        EXPECT_EQ(rowOf(*s, 4), "row9");
        EXPECT_EQ(rowOf(*s, 5), std::string(74, 'a'));
        EXPECT_EQ(rowOf(*s, 6), "wxyz!");
        for (int r = 7; r <= 10; ++r) EXPECT_EQ(rowOf(*s, r), "") << r;
        EXPECT_EQ(rowOf(*s, 14), solid);
        EXPECT_EQ(rowOf(*s, 15), "T");
        EXPECT_EQ(rowOf(*s, 11).size(), 80u) << "the frame is untouched";
    }
    expectSameScreens();
}

TEST_F(ChatTest, BackspaceAtARowStartRemovesTheLastCharacterOfTheRowAbove) {
    // The caller's first backspace climbs from the empty row 15 and takes the "s", the second
    // takes the "r", and X follows "twelve cha". On the sysop's side 4 + 76 characters fill row 2,
    // two go, and Y becomes the 79th.
    play({Caller{"twelve chars\r\b\bX"}, Sysop{"full" + std::string(76, '-') + "\b\bY"}, Sysop{"\x1b"}});
    const platform::LocalConsole caller = callerScreen();
    for (const platform::LocalConsole* s : bothScreens(caller)) {
        EXPECT_EQ(rowOf(*s, 14), "twelve chaX");
        EXPECT_EQ(rowOf(*s, 15), "");
        // Back from row 3 onto the full row 2: its 80th character goes.
        EXPECT_EQ(rowOf(*s, 2), "full" + std::string(74, '-') + "Y");
        EXPECT_EQ(rowOf(*s, 3), "");
    }
    expectSameScreens();
}

TEST_F(ChatTest, CtrlWWipesOnlyTheWindowOfTheSideThatPressedIt) {
    struct Case {
        const char* label;
        // The arrays behind these lists live as long as cases does, so they can still be played in
        // the loop.
        std::initializer_list<Step> steps;
        const char* sysopRow;
        const char* callerRow;
    };
    const Case cases[] = {
        {"the caller's", {Sysop{"Hi"}, Caller{"Yo\rthere\x17"}, Sysop{"\x1b"}}, "Hi", ""},
        {"the sysop's", {Sysop{"Hi\rall"}, Caller{"Yo"}, Sysop{"\x17\x1b"}}, "", "Yo"},
    };
    for (const Case& c : cases) {
        clearSent();
        play(c.steps);
        const platform::LocalConsole caller = callerScreen();
        for (const platform::LocalConsole* s : bothScreens(caller)) {
            EXPECT_EQ(rowOf(*s, 2), c.sysopRow) << c.label;
            EXPECT_EQ(rowOf(*s, 3), "") << c.label;
            EXPECT_EQ(rowOf(*s, 14), c.callerRow) << c.label;
            EXPECT_EQ(rowOf(*s, 15), "") << c.label;
        }
    }
}

TEST_F(ChatTest, CtrlRFromTheCallerRedrawsBothScreensAndFromTheSysopTheLocalOneShiftedLeft) {
    // Ctrl-R is 0x12. The sysop types "Hi" between the two redraws and "!" after the second, so
    // both the kept text and the restored cursor are tested.
    play({Caller{"Yo"}, Caller{"\x12"}, Sysop{"Hi"}, Sysop{"\x12"}, Sysop{"!\x1b"}});
    // The frame went to the caller at the start and for the caller's Ctrl-R
    // only.
    EXPECT_EQ(count(sent(), "\x1b[2J"), 2);
    const platform::LocalConsole caller = callerScreen();
    EXPECT_EQ(rowOf(caller, 14), "Yo");
    // The caller's title stays at column 37 while the local one moves to 36. The right corner
    // nevertheless stays in column 80.
    EXPECT_EQ(caller.rowText(1).substr(36, 9), "\xfe SYSOP \xfe");
    EXPECT_EQ(screen().rowText(1).substr(35, 9), "\xfe SYSOP \xfe");
    // The bright run on the left is seven columns here, one less than in the first drawing, and
    // the one on the right is longer by one.
    EXPECT_EQ(screen().attributeAt(7, 1), 15);
    EXPECT_EQ(screen().attributeAt(8, 1), 7);
    EXPECT_EQ(screen().attributeAt(79, 1), 15);
    EXPECT_EQ(screen().charAt(80, 1), 0xbf);
    EXPECT_EQ(screen().rowText(13).substr(34, 10), "John Smith");
    EXPECT_EQ(rowOf(screen(), 14), "Yo");
    // The sysop's next key went on at the end of the sysop's line, in its
    // own colour.
    EXPECT_EQ(rowOf(screen(), 2), "Hi!");
    EXPECT_EQ(screen().attributeAt(3, 2), 14);
    // The local redraw must not disturb where the caller sees the sysop's next key.
    EXPECT_EQ(rowOf(caller, 2), "Hi!");
}

// A terminal holds its cursor in the last column after the 80th character
// and wraps only with the next one; the empty row after a full row must
// still be an empty row on the caller's screen after the redraw.
TEST_F(ChatTest, CtrlRKeepsTheEmptyRowAfterAFullRowOnTheCallersScreen) {
    // The 80th character already moves the chat to row 15, so the Return goes on to row 16. Row 15
    // is then empty, and a redraw that relied on the terminal's own wrap would lose it.
    play({Caller{std::string(80, 'y')}, Caller{"\r"}, Caller{"zzz"}, Caller{"\x12"}, Caller{"!"}, Sysop{"\x1b"}});
    EXPECT_EQ(rowOf(screen(), 16), "zzz!");
    const platform::LocalConsole caller = callerScreen();
    EXPECT_EQ(rowOf(caller, 14), std::string(80, 'y'));
    EXPECT_EQ(rowOf(caller, 15), "");
    EXPECT_EQ(rowOf(caller, 16), "zzz!");
}

TEST_F(ChatTest, ABellFromEitherSideReachesTheCallerAndTheSpeaker) {
    play({Caller{"\a"}, Sysop{"\a\x1b"}});
    EXPECT_EQ(count(sent(), "\a"), 2);
    // Each bell sounds as 1000 followed by 0, whichever side it came from.
    EXPECT_EQ(speaker.events, (std::vector<int>{1000, 0, 1000, 0}));
}

TEST_F(ChatTest, ACallerWithoutAnsiGetsTheLineChatInCyanAndYellow) {
    setEmulation(Emulation::avatar);
    doorState().callerRecord.setHandle("Smithy");
    play({Caller{"hi\r"}, Sysop{"yo"}, Caller{"\x1b"}, Sysop{"\bu\x1b"}});
    const std::string s = sent();
    const std::string greeting = "\r\n\r\nHi, Smithy...Here is your Sysop :)\r\n\r\n";
    // Keeps printable characters and line ends. The AVATAR colour commands below consist of bytes
    // under 0x20 without either line end, so they drop out whole.
    std::string plainText;
    for (char c : s)
        if (c >= ' ' || c == '\r' || c == '\n') plainText += c;
    EXPECT_EQ(plainText.substr(0, greeting.size()), greeting);
    // AVATAR's set-attribute command: 0x16, 0x01 and the colour, 3 for cyan and 14 for yellow.
    const std::string cyan = "\x16\x01\x03", yellow = "\x16\x01\x0e";
    EXPECT_NE(s.find(cyan + "h"), std::string::npos) << ::testing::PrintToString(s);
    // No colour code stands between "h" and "i" or before the line end: one is sent when the
    // typing side changes, not for each key.
    EXPECT_NE(s.find("i\r\n" + yellow + "y"), std::string::npos);
    // The caller's Esc only set the caller's colour.
    EXPECT_NE(s.find("yo" + cyan + yellow + "\b \bu"), std::string::npos);
    // The closing text is 22 characters plus two line ends of two bytes, 26 in all.
    EXPECT_EQ(plainText.substr(plainText.size() - 26), "\r\nSysop chat mode ended.\r\n");
    // At least 990 ms must pass on the fake clock during the chat.
    EXPECT_GE(clock.elapsedMs(), 18 * 55);
    // The closing text has two line ends, so the last chat line is two rows above the cursor. The
    // mask leaves out the background.
    EXPECT_EQ(screen().attributeAt(1, screen().whereY() - 2) & 0x0F, 14) << "the sysop's line locally in yellow";
}

TEST_F(ChatTest, TheLineChatWrapsAFullLineAtItsLastWord) {
    setEmulation(Emulation::avatar);
    // 75 + 5 = 80 characters, so the last letter fills the line and sets off the wrap.
    std::string full = std::string(75, 'a').append(" bcde");
    std::string longer = std::string(1, '\r').append(80, 'c').append("d\r");
    play({Caller{full}, Caller{longer}, Sysop{"\x1b"}});
    // The greeting takes rows 1 to 5; the caller typed on row 5.
    EXPECT_EQ(localRow(5), std::string(75, 'a'));
    EXPECT_EQ(localRow(6), "bcde");
    // Without a space the line is not wrapped, and the full buffer takes no
    // more: the "d" is not shown.
    EXPECT_EQ(localRow(7), std::string(80, 'c'));
    EXPECT_EQ(localRow(8), "");
    // On the wire the word is sent up to its "d", then AVATAR's cursor command (22, 8, row,
    // column) goes to row 5, column 76. Five blanks wipe the space and the word's place before it
    // is written again on the next row.
    EXPECT_NE(sent().find(std::string(75, 'a') + " bcd" + bytes({22, 8, 5, 76}) + "     "), std::string::npos)
        << ::testing::PrintToString(sent());
}

}  // namespace
}  // namespace marq
