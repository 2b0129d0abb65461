/*
 * Checks how TextReader splits a DOS text file into lines and what a failed open does. The readAll
 * helper writes raw bytes to a temporary drive C and collects each line with its cut flag, which
 * the tests compare with an expected list. The last test instead compares the error text gathered
 * by the fake platform's view.
 */
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_platform.h"
#include "fakes/temp_dir.h"
#include "support/program_end.h"

namespace marq {
namespace {

using testing::FakePlatform;
using testing::ScopedEnv;
using testing::TempDir;

class TextFileTest : public ::testing::Test {
protected:
    struct Line {
        std::string text;
        bool cut;
        bool operator==(const Line&) const = default;
    };

    std::vector<Line> readAll(const std::string& bytes) {
        dir.write("T.TXT", bytes);
        TextReader r;
        EXPECT_TRUE(r.open("C:\\t.txt"));
        std::vector<Line> lines;
        while (!r.atEnd()) {
            Text t = r.readLine();
            lines.push_back(Line{t.str(), r.lineWasCut()});
            // The largest input here has 1000 lines, so this limit cannot shorten a good result.
            if (lines.size() > 10000) break;  // a reader that never ends
        }
        r.close();
        return lines;
    }

    FakePlatform fake;
    TempDir dir;
    // Takes its path from dir, so it must stay declared after it.
    ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
};

TEST_F(TextFileTest, LinesEndAtCrLfOrLf) {
    // A final line end starts no further line: "a\r\n" gives one line, an empty file none.
    struct Case {
        std::string bytes;
        std::vector<Line> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\nc", {{"a", false}, {"b", false}, {"c", false}}},
        {"a\r\n", {{"a", false}}},
        {"\r\n\n", {{"", false}, {"", false}}},
        {"a\rb\r\n", {{"a\rb", false}}},  // a lone CR is part of the line
        {"a\r", {{"a\r", false}}},
        {"x\x1Ay\r\n", {{"x", false}}},  // Ctrl-Z ends the file
        {"a\r\n\x1A", {{"a", false}}},
        {"; comment\r\nANSI=MENU\r\n", {{"; comment", false}, {"ANSI=MENU", false}}},
    };
    for (const Case& c : cases) EXPECT_EQ(readAll(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

TEST_F(TextFileTest, LongLinesAreCutTo255AndTheRestSkipped) {
    // Exactly 255 characters count as uncut; with 259 the flag is set and TAIL must not appear as
    // a line.
    std::string exact(255, 'e');
    std::string longer = std::string(255, 'a') + "TAIL";
    EXPECT_EQ(readAll(exact + "\r\n" + longer + "\r\nnext\r\n"),
              (std::vector<Line>{{exact, false}, {std::string(255, 'a'), true}, {"next", false}}));
}

TEST_F(TextFileTest, LineEndAcrossTheReadBuffer) {
    // CR as the last byte of the first 4096-byte read, LF as the first of
    // the next: still one line end.
    std::string first(4095, 'x');
    EXPECT_EQ(readAll(first + "\r\nnext"),
              (std::vector<Line>{{std::string(255, 'x'), true}, {"next", false}}));
    // These lines make 9890 bytes, so they cross the 4096-byte mark twice.
    std::string many;
    for (int i = 0; i < 1000; ++i) many += "line " + std::to_string(i) + "\r\n";
    std::vector<Line> lines = readAll(many);
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines[999].text, "line 999");
}

TEST_F(TextFileTest, OpenFailuresAreReported) {
    TextReader r;
    EXPECT_FALSE(r.open("C:\\MARQ!.CTL"));
    EXPECT_EQ(fake.view.plain, "! ERROR 002 : C:\\MARQ!.CTL NOT FOUND\r\n");
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(r.readLine().empty());

    // A directory of that name exists but cannot be opened as a file, hence error 005 instead of
    // 002.
    dir.makeDir("MARQ!.CTL");
    // The check at the end compares the whole text, so the first message has to go.
    fake.view.plain.clear();
    try {
        r.open("C:\\MARQ!.CTL", 1);
        FAIL() << "the program did not end";
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(e.exitCode, 1);
        EXPECT_FALSE(e.runtimeError);
    }
    EXPECT_EQ(fake.view.plain, "! ERROR 005 : ACCESS TO C:\\MARQ!.CTL DENIED\r\n");
}

}  // namespace
}  // namespace marq
