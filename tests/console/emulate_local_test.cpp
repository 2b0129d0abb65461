// The local screen's ANSI/AVATAR interpreter, checked on the console's
// screen image, cursor and attribute, and on the door colours it records.
#include "console/emulate_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/byte_spelling.h"
#include "platform/services.h"

namespace marq {
namespace {

// Keeps what the emulator records, and mutes it on request.
struct KeptColours final : EmulatorSink {
    std::uint8_t textColor = 0;
    std::uint8_t textBackground = 0;
    bool muted = false;
    void recordColours(std::uint8_t foreground, std::uint8_t background) override {
        textColor = foreground;
        textBackground = background;
    }
    bool localMuted() const override { return muted; }
};

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindEmulator(&sink);
        resetEmulation();
    }
    void TearDown() override {
        bindEmulator(nullptr);
        resetEmulation();
    }

    void feed(const std::vector<std::string>& chunks) {
        for (const std::string& c : chunks) emulateLocal(c);
    }

    platform::ScopedServices scoped{platform::Services{}};
    platform::LocalConsole& con = platform::localConsole();
    KeptColours sink;
    std::uint8_t& textColor = sink.textColor;
    std::uint8_t& textBackground = sink.textBackground;
    bool& muted = sink.muted;
};

using marq::testing::bytes;

// Start at a cursor and attribute, feed the chunks, check where the cursor
// and the attribute end up.
struct CursorCase {
    const char* what;
    int x, y;
    std::uint8_t attribute;
    std::vector<std::string> chunks;
    int wantX, wantY;
    std::uint8_t wantAttribute;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.what; }

class EmulatorCursorTest : public EmulatorTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(EmulatorCursorTest, EndsAtCursorAndAttribute) {
    const CursorCase& c = GetParam();
    con.gotoXY(c.x, c.y);
    con.setAttribute(c.attribute);
    feed(c.chunks);
    EXPECT_EQ(con.whereX(), c.wantX);
    EXPECT_EQ(con.whereY(), c.wantY);
    EXPECT_EQ(con.attribute(), c.wantAttribute);
    EXPECT_FALSE(emulationBusy());
}

const std::string ESC = "\x1b";

INSTANTIATE_TEST_SUITE_P(
    Table, EmulatorCursorTest,
    ::testing::Values(
        CursorCase{"right 5 split over three calls", 10, 5, 7, {ESC, "[5", "C"}, 15, 5, 7},
        CursorCase{"right 5 in one call", 10, 5, 7, {ESC + "[5C"}, 15, 5, 7},
        CursorCase{"every byte its own call", 10, 5, 7, {ESC, "[", "1", "2", "C"}, 22, 5, 7},
        CursorCase{"right stops at column 80", 30, 1, 7, {ESC + "[99C"}, 80, 1, 7},
        CursorCase{"huge count stops at column 80", 30, 1, 7, {ESC + "[999999C"}, 80, 1, 7},
        CursorCase{"left stops at column 1", 2, 3, 7, {ESC + "[3D"}, 1, 3, 7},
        CursorCase{"count 0 moves by 1", 5, 5, 7, {ESC + "[0A"}, 5, 4, 7},
        CursorCase{"up stops at row 1", 5, 1, 7, {ESC + "[A"}, 5, 1, 7},
        CursorCase{"down 2 from row 22", 7, 22, 7, {ESC + "[2B"}, 7, 24, 7},
        CursorCase{"down 5 from row 22 stops at 25", 7, 22, 7, {ESC + "[5B"}, 7, 25, 7},
        CursorCase{"H empty row", 9, 9, 7, {ESC + "[;5H"}, 5, 1, 7},
        CursorCase{"H limited to the screen", 9, 9, 7, {ESC + "[99;99H"}, 80, 25, 7},
        CursorCase{"f is H", 9, 9, 7, {ESC + "[3;4f"}, 4, 3, 7},
        CursorCase{"H alone goes home", 9, 9, 7, {ESC + "[H"}, 1, 1, 7},
        CursorCase{"save and restore", 12, 7, 7, {ESC + "[s", ESC + "[20;40H", ESC + "[u"}, 12, 7, 7},
        CursorCase{"m resets", 1, 1, 0x1E, {ESC + "[m"}, 1, 1, 7},
        CursorCase{"empty parameter resets", 1, 1, 0x1E, {ESC + "[;m"}, 1, 1, 7},
        CursorCase{"bold yellow on blue", 1, 1, 7, {ESC + "[1;33;44m"}, 1, 1, 0x1E},
        CursorCase{"reverse keeps blink, drops intensity", 1, 1, 0x9E, {ESC + "[7m"}, 1, 1, 0xE1},
        CursorCase{"blink", 1, 1, 0x07, {ESC + "[5m"}, 1, 1, 0x87},
        CursorCase{"foreground keeps the rest", 1, 1, 0x9F, {ESC + "[31m"}, 1, 1, 0x9C},
        CursorCase{"background keeps the rest", 1, 1, 0x8F, {ESC + "[46m"}, 1, 1, 0xBF},
        CursorCase{"unknown rendition ignored", 1, 1, 0x1E, {ESC + "[38;2m"}, 1, 1, 0x1E},
        CursorCase{"unknown final swallowed", 4, 4, 7, {ESC + "[5Z"}, 4, 4, 7},
        CursorCase{"parameters beyond 255 dropped", 10, 1, 7, {ESC + "[" + std::string(255, '0') + "9C"}, 11, 1, 7},
        CursorCase{"tab from column 1", 1, 2, 7, {"\t"}, 8, 2, 7},
        CursorCase{"tab from column 8", 8, 2, 7, {"\t"}, 16, 2, 7},
        CursorCase{"tab past 80 ignored", 80, 2, 7, {"\t"}, 80, 2, 7},
        CursorCase{"avatar position", 1, 1, 7, {bytes({22, 8, 10, 20})}, 20, 10, 7},
        CursorCase{"avatar position split", 1, 1, 7, {bytes({22}), bytes({8, 10}), bytes({20})}, 20, 10, 7},
        CursorCase{"avatar position off screen ignored", 3, 3, 7, {bytes({22, 8, 30, 5})}, 3, 3, 7},
        CursorCase{"avatar attribute", 1, 1, 7, {bytes({22, 1, 0x1F})}, 1, 1, 0x1F},
        CursorCase{"avatar blink", 1, 1, 0x1F, {bytes({22, 2})}, 1, 1, 0x9F},
        CursorCase{"avatar up", 5, 5, 7, {bytes({22, 3})}, 5, 4, 7},
        CursorCase{"avatar up at row 1", 5, 1, 7, {bytes({22, 3})}, 5, 1, 7},
        CursorCase{"avatar down at last row", 5, 25, 7, {bytes({22, 4})}, 5, 25, 7},
        CursorCase{"avatar left at column 1", 1, 5, 7, {bytes({22, 5})}, 1, 5, 7},
        CursorCase{"avatar right", 79, 5, 7, {bytes({22, 6})}, 80, 5, 7},
        CursorCase{"avatar right at column 80", 80, 5, 7, {bytes({22, 6})}, 80, 5, 7},
        CursorCase{"unknown avatar command", 5, 5, 7, {bytes({22, 99})}, 5, 5, 7}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Only digits and ";" are parameters: any other byte after ESC "[" is the
// final, so the text behind it is drawn, whether the sequence comes in a
// long text, one byte at a time, or split at any point.
TEST_F(EmulatorTest, AByteOtherThanDigitsAndSemicolonEndsTheSequence) {
    for (const std::string final : {":", "<", "=", ">", "?", "/"}) {
        const std::string text = ESC + "[1" + final + "ok, and text enough to read ahead";
        for (std::size_t split : {text.size(), std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE("final " + final + " in pieces of " + std::to_string(split));
            con.clearWindow();
            for (std::size_t at = 0; at < text.size(); at += split) emulateLocal(text.substr(at, split));
            EXPECT_EQ(con.rowText(1).substr(0, 34), "ok, and text enough to read ahead ");
            EXPECT_FALSE(emulationBusy());
        }
    }
}

TEST_F(EmulatorTest, TrailingSemicolonSequenceIsStillOpen) {
    con.setAttribute(0x1E);
    emulateLocal(ESC + "[1;");
    EXPECT_TRUE(emulationBusy());
    emulateLocal("m");  // "1;" then nothing: intensity on an already bright attribute
    EXPECT_EQ(con.attribute(), 0x1E);
}

TEST_F(EmulatorTest, RenditionRecordsDoorColours) {
    emulateLocal(ESC + "[1;33;44m");
    EXPECT_EQ(textColor, 14);
    EXPECT_EQ(textBackground, 1);
    con.setAttribute(0x9E);
    emulateLocal(ESC + "[7m");
    EXPECT_EQ(textColor, 1);
    EXPECT_EQ(textBackground, 14);  // brown with the blink bit
}

// The same parameters again work on the attribute as it is now, not as it
// was the first time; and the colours recorded are the last of the text.
TEST_F(EmulatorTest, ARenditionSeenBeforeStartsFromTheCurrentAttribute) {
    for (const std::uint8_t start : {std::uint8_t{0x07}, std::uint8_t{0xD1}, std::uint8_t{0x07}}) {
        con.setAttribute(start);
        emulateLocal(ESC + "[33;1mx" + ESC + "[5;44mtext to the end of the piece");
        EXPECT_EQ(con.attributeAt(1, 1), (start & 0xF0) | 0x0E) << int(start);
        EXPECT_EQ(con.attribute(), 0x9E) << int(start);
        EXPECT_EQ(textColor, 14);
        EXPECT_EQ(textBackground, 9);
        con.gotoXY(1, 1);
    }
}

TEST_F(EmulatorTest, BusyOnlyInsideSequences) {
    EXPECT_FALSE(emulationBusy());
    for (const std::string& opener : {ESC, ESC + "[", ESC + "[12;", bytes({25}), bytes({25, 'x'}), bytes({22}),
                                      bytes({22, 1}), bytes({22, 8, 3})}) {
        emulateLocal(opener);
        EXPECT_TRUE(emulationBusy()) << "after " << opener.size() << " bytes";
        resetEmulation();
        EXPECT_FALSE(emulationBusy());
    }
}

TEST_F(EmulatorTest, RepeatWritesTheCharacterCountTimes) {
    emulateLocal(bytes({25, 'x', 0}));
    EXPECT_EQ(con.rowText(1), std::string(80, ' '));
    EXPECT_EQ(con.whereX(), 1);
    emulateLocal(bytes({25, '-'}));
    emulateLocal(bytes({80}));
    EXPECT_EQ(con.rowText(1), std::string(80, '-'));
    EXPECT_EQ(con.rowText(2), std::string(80, ' '));
    EXPECT_EQ(con.whereX(), 1);  // wrapped
    EXPECT_EQ(con.whereY(), 2);
}

TEST_F(EmulatorTest, RepeatOperandsAreRawBytes) {
    // An ESC or a 22 inside a repeat is the character to repeat, not a
    // new sequence.
    emulateLocal(bytes({25, 27, 3, 25, 22, 2}));
    EXPECT_EQ(con.rowText(1).substr(0, 6), bytes({27, 27, 27, 22, 22, ' '}));
    EXPECT_FALSE(emulationBusy());
}

TEST_F(EmulatorTest, TextIsDrawnInTheCurrentAttribute) {
    emulateLocal(ESC + "[2;3H" + ESC + "[1;31mHi" + ESC + "[0m!");
    EXPECT_EQ(con.charAt(3, 2), 'H');
    EXPECT_EQ(con.attributeAt(3, 2), 0x0C);
    EXPECT_EQ(con.attributeAt(4, 2), 0x0C);
    EXPECT_EQ(con.charAt(5, 2), '!');
    EXPECT_EQ(con.attributeAt(5, 2), 0x07);
}

TEST_F(EmulatorTest, ClearScreenAndLine) {
    emulateLocal("abcdef\r\nghijkl");
    emulateLocal(ESC + "[1;3H" + ESC + "[K");
    EXPECT_EQ(con.rowText(1).substr(0, 6), "ab    ");
    EXPECT_EQ(con.rowText(2).substr(0, 6), "ghijkl");
    emulateLocal(ESC + "[44m" + ESC + "[2J");
    EXPECT_EQ(con.rowText(2), std::string(80, ' '));
    EXPECT_EQ(con.attributeAt(40, 12), 0x17);  // ANSI 44 is PC blue
    EXPECT_EQ(con.whereX(), 1);
    EXPECT_EQ(con.whereY(), 1);
    emulateLocal("xyz\x0c");  // Ctrl-L clears as well
    EXPECT_EQ(con.rowText(1), std::string(80, ' '));
    EXPECT_EQ(con.whereX(), 1);
}

TEST_F(EmulatorTest, AvatarClearToEndOfLine) {
    emulateLocal("abcdef\r" + bytes({22, 6, 22, 6, 22, 7}));
    EXPECT_EQ(con.rowText(1).substr(0, 6), "ab    ");
}

TEST_F(EmulatorTest, EscapeWithoutBracketDropsBothBytes) {
    emulateLocal(ESC + "QA");
    EXPECT_EQ(con.rowText(1).substr(0, 2), "A ");
    EXPECT_FALSE(emulationBusy());
    emulateLocal(ESC + ESC + "[C");  // the second ESC is dropped, "[C" is text
    EXPECT_EQ(con.rowText(1).substr(0, 4), "A[C ");
}

TEST_F(EmulatorTest, MutedFollowsSequencesButLeavesTheScreen) {
    emulateLocal("Hello");
    con.setAttribute(0x1E);
    muted = true;
    emulateLocal(ESC + "[2J");
    emulateLocal("ABC" + ESC + "[5;5H" + ESC + "[31m" + bytes({25, '*', 9, 12, 22, 8, 2, 2, '\t'}));
    EXPECT_FALSE(emulationBusy());
    EXPECT_EQ(con.rowText(1).substr(0, 6), "Hello ");
    EXPECT_EQ(con.rowText(2), std::string(80, ' '));
    EXPECT_EQ(con.whereX(), 6);
    EXPECT_EQ(con.whereY(), 1);
    EXPECT_EQ(con.attribute(), 0x1E);
    EXPECT_EQ(textColor, 0);  // "m" did not run

    // The AVATAR attribute command records the console's colours even when
    // muted, without changing them.
    emulateLocal(bytes({22, 1, 0x4F}));
    EXPECT_EQ(con.attribute(), 0x1E);
    EXPECT_EQ(textColor, 14);
    EXPECT_EQ(textBackground, 1);

    muted = false;
    emulateLocal("!");
    EXPECT_EQ(con.rowText(1).substr(0, 7), "Hello! ");
}

TEST_F(EmulatorTest, PositionsOutsideTheWindowAreIgnored) {
    // The status line takes the two bottom rows: the window is rows 1..23.
    con.setWindow(1, 1, 80, 23);
    con.gotoXY(10, 10);
    emulateLocal(ESC + "[24;1H");
    EXPECT_EQ(con.whereX(), 10);
    EXPECT_EQ(con.whereY(), 10);
    emulateLocal(ESC + "[23;1H");
    EXPECT_EQ(con.whereY(), 23);
    emulateLocal(ESC + "[2B");  // row 25 is below the window
    EXPECT_EQ(con.whereY(), 23);
}

TEST_F(EmulatorTest, UnboundEmulatorStillDraws) {
    bindEmulator(nullptr);
    emulateLocal(ESC + "[1;32mok");
    EXPECT_EQ(con.charAt(1, 1), 'o');
    EXPECT_EQ(con.attributeAt(1, 1), 0x0A);
}

}  // namespace
}  // namespace marq

namespace marq {
namespace {

// A stream of everything the interpreter knows, mixed: text runs with code
// page 437 bytes (some longer than a row), line ends, backspace, tab, ANSI
// colours, positions, clears and a parameter text past 255 characters,
// ESC without "[", and the AVATAR repeat, attribute and position commands.
std::string mixedStream() {
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::string s;
    while (s.size() < 60000) {
        switch (next(14)) {
            case 0:
            case 1:
            case 2: {
                const std::size_t n = 1 + next(next(8) == 0 ? 200 : 12);
                for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(next(4) == 0 ? 0xB0 + next(48) : 'a' + next(26)));
                break;
            }
            case 3:
                s += "\r\n";
                break;
            case 4:
                s += "\x1b[" + std::to_string(next(2)) + ";" + std::to_string(30 + next(8)) + ";" +
                     std::to_string(40 + next(8)) + "m";
                break;
            case 5:
                s += "\x1b[" + std::to_string(1 + next(27)) + ";" + std::to_string(1 + next(82)) + "H";
                break;
            case 6:
                s += next(2) == 0 ? "\x1b[K" : "\x1b[" + std::to_string(next(90)) + "C";
                break;
            case 7:
                s += next(20) == 0 ? "\x1b[2J" : (next(2) == 0 ? "\x1bx" : "\x1b[s\x1b[u");
                break;
            case 8:
                s += next(2) == 0 ? "\b" : "\t";
                break;
            case 9:
                s += std::string("\x19") + static_cast<char>(next(2) == 0 ? 0xDB : 27) + static_cast<char>(next(100));
                break;
            case 10:
                s += std::string("\x16\x01") + static_cast<char>(next(256));
                break;
            case 11:
                s += std::string("\x16\x08") + static_cast<char>(next(27)) + static_cast<char>(next(82));
                break;
            case 12:
                if (next(30) == 0) s += "\x1b[" + std::string(300, '1') + "m";
                break;
            default:
                s += std::string(1, static_cast<char>(next(2) == 0 ? 13 : 10));
                break;
        }
    }
    return s;
}

// Handing the text over in pieces of any size, long runs of plain text and
// parameters among them, draws exactly what stepping through it one byte
// at a time draws: the whole screen image, the cursor, the attribute and
// the state left open at the end. Once on the whole screen, once in a
// window whose edges are neither the screen's nor each other's, and with
// the screen muted for a stretch in the middle.
TEST(EmulatorPieces, PiecesOfAnySizeDrawWhatSingleStepsDraw) {
    platform::ScopedServices scoped{platform::Services{}};
    const std::string stream = mixedStream();
    struct Window {
        int left, top, right, bottom;
    };
    for (const Window w : {Window{1, 1, 80, 25}, Window{7, 4, 61, 19}, Window{1, 3, 80, 22}}) {
        for (const std::size_t piece : {std::size_t{255}, std::size_t{1}, std::size_t{7}, std::size_t{0}}) {
            SCOPED_TRACE("window " + std::to_string(w.left) + "," + std::to_string(w.top) + " piece " +
                         std::to_string(piece));
            platform::LocalConsole byPieces, byBytes;
            LocalEmulator pieces(byPieces), single(byBytes);
            KeptColours sink;
            bool& muted = sink.muted;
            pieces.bind(&sink);
            single.bind(&sink);
            byPieces.setWindow(w.left, w.top, w.right, w.bottom);
            byBytes.setWindow(w.left, w.top, w.right, w.bottom);

            std::uint32_t seed = 99;
            std::size_t at = 0;
            while (at < stream.size()) {
                // Size 0 stands for pieces of changing sizes, up to 300.
                seed = seed * 1664525u + 1013904223u;
                const std::size_t n = std::min(stream.size() - at, piece != 0 ? piece : 1 + (seed >> 8) % 300);
                muted = at > stream.size() / 2 && at < stream.size() * 3 / 5;
                pieces.feed(std::string_view(stream).substr(at, n));
                for (std::size_t i = at; i < at + n; ++i) single.step(static_cast<std::uint8_t>(stream[i]));
                at += n;
            }
            EXPECT_EQ(std::string(byPieces.memory(), byPieces.memory() + platform::LocalConsole::kMemoryBytes),
                      std::string(byBytes.memory(), byBytes.memory() + platform::LocalConsole::kMemoryBytes));
            EXPECT_EQ(byPieces.whereX(), byBytes.whereX());
            EXPECT_EQ(byPieces.whereY(), byBytes.whereY());
            EXPECT_EQ(byPieces.attribute(), byBytes.attribute());
            EXPECT_EQ(pieces.ansiState(), single.ansiState());
            EXPECT_EQ(pieces.avatarState(), single.avatarState());
        }
    }
}

}  // namespace
}  // namespace marq
