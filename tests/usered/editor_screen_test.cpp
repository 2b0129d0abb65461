// The user editor's screen: the labels, bullets and dots of the image with
// their colours, the values of a sample record at their columns, and the
// label highlight.
#include "records/user_record.h"
#include "usered/editor_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "editor_fixture.h"

namespace marq {
namespace {

using testing::EditorTest;

class EditorScreenTest : public EditorTest {
public:
    void SetUp() override {
        EditorTest::SetUp();
        // The image goes straight into screen memory: 80 x 25 cells of two bytes, character and
        // attribute, make 4000. Each test therefore starts from the labels without values.
        std::copy_n(editorImage().data(), 4000, screen().memory());
    }
    const EditorField& field(const char* label) { return editorFields()[static_cast<std::size_t>(fieldIndex(label))]; }
    std::vector<int> attributes(int x, int y, int n) {
        std::vector<int> a;
        for (int i = 0; i < n; ++i) a.push_back(screen().attributeAt(x + i, y));
        return a;
    }
};

TEST_F(EditorScreenTest, LabelsStandAtTheirColumnsWithEachWordColoured) {
    EXPECT_EQ(cells(1, 1, 10), "    Name \xf9");
    // In each word the first letter is 15, the second 11 and the rest 3, as is the space between
    // words. So A Flags begins 15, 3, 15, 11: its one-letter word has no second letter to colour.
    EXPECT_EQ(attributes(5, 1, 4), (std::vector<int>{15, 11, 3, 3}));
    EXPECT_EQ(cells(54, 1, 17), "Messages posted \xf9");
    EXPECT_EQ(attributes(54, 1, 15), (std::vector<int>{15, 11, 3, 3, 3, 3, 3, 3, 3, 15, 11, 3, 3, 3, 3}));
    EXPECT_EQ(cells(2, 8, 9), "A Flags \xf9");
    EXPECT_EQ(attributes(2, 8, 4), (std::vector<int>{15, 3, 15, 11}));
    EXPECT_EQ(cells(25, 9, 17), "Time left today \xf9");
    EXPECT_EQ(cells(31, 4, 11), "Last time \xf9");
    EXPECT_EQ(cells(1, 19, 5), "Fwd \xf9");
    EXPECT_EQ(cells(58, 8, 9), "\xfa Deleted");
    EXPECT_EQ(cells(60, 14, 18), "Full screen editor");
    EXPECT_EQ(cells(60, 23, 9), "Post bill");
    for (int x : {10, 41}) EXPECT_EQ(screen().attributeAt(x, 5), 15);
    EXPECT_EQ(screen().charAt(70, 6), 0xF9);
    EXPECT_EQ(screen().charAt(70, 7), ' ') << "no third-column bullet below its last field";
    EXPECT_EQ(screen().attributeAt(58, 23), 15);
    EXPECT_EQ(screen().rowText(24), std::string(80, ' '));
    EXPECT_EQ(screen().rowText(25), std::string(80, ' '));
    // The high four bits hold the background, which must be clear all over the image because the
    // highlight works by setting it.
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(screen().attributeAt(x, y) & 0xF0, 0) << x << "," << y;
}

TEST_F(EditorScreenTest, ValuesOfASampleRecordAtTheirValueColumns) {
    UserRecord r;
    r.setName("John Smith");
    r.setLevel(50);
    // The lowest bit is drawn leftmost: 0x05 has bits 0 and 2 set and shows as X-X-----.
    r.setFlags(0, 0x05);
    r.setCredit(-12);
    r.setSex(2);
    r.setProtocol('Z');
    r.setLanguage(2);
    r.setDateFormat(4);
    r.setForwardTo("Jane");
    r.setLastTime("12:30");
    r.setFirstDate("01-05-95");
    r.setCallCount(42);
    r.setLastPwdChange(7);
    r.setMessagesPosted(12);
    r.setHighMsgRead(99999999);
    r.setAttributes1(0x08);
    EditorLists lists;
    lists.languages.names[0] = "English";
    lists.languages.names[1] = "Nederlands-Vlaams";
    lists.languages.count = 2;
    lists.protocols.entries[0] = {"Zmodem", 'Z'};
    lists.protocols.count = 1;
    // The 37 is not part of the record; it is passed separately and appears beside Time left today
    // in row 9.
    drawEditorValues(r, 37, lists);

    EXPECT_EQ(cells(12, 1, 11), "John Smith ");
    EXPECT_EQ(cells(12, 4, 13), "NOT ViSiBLE  ");
    EXPECT_EQ(cells(12, 5, 3), "50 ");
    EXPECT_EQ(cells(12, 8, 8), "X-X-----");
    EXPECT_EQ(cells(12, 12, 4), "-12 ");
    EXPECT_EQ(cells(12, 15, 7), "Female ");
    EXPECT_EQ(cells(12, 16, 15), "Zmodem         ");
    // Language 2 is the second list entry, cut to ten characters and padded to 15.
    EXPECT_EQ(cells(12, 17, 15), "Nederlands     ");
    EXPECT_EQ(cells(12, 18, 9), "DD-Mmm-YY");
    EXPECT_EQ(cells(7, 19, 5), "Jane ");
    EXPECT_EQ(cells(43, 4, 5), "12:30");
    EXPECT_EQ(cells(43, 6, 8), "01-05-95");
    EXPECT_EQ(cells(43, 9, 3), "37 ");
    EXPECT_EQ(cells(43, 10, 3), "42 ");
    EXPECT_EQ(cells(43, 12, 2), "7 ");
    EXPECT_EQ(cells(72, 1, 3), "12 ");
    EXPECT_EQ(cells(72, 2, 8), "99999999");
    EXPECT_EQ(screen().charAt(58, 11), 251) << "ANSI graphics set";
    EXPECT_EQ(screen().charAt(58, 8), 250) << "Deleted clear";
    EXPECT_EQ(screen().attributeAt(12, 1), 15);
    EXPECT_EQ(screen().attributeAt(58, 11), 15);
    // The labels are left as they were.
    EXPECT_EQ(cells(1, 1, 10), "    Name \xf9");
}

TEST_F(EditorScreenTest, UnknownCodedValuesShowBlanks) {
    UserRecord r;
    r.setSex(9);
    r.setDateFormat(7);
    r.setProtocol('Q');
    // The fill gives the blanks below their meaning: drawEditorValues has to write them itself,
    // over the full widths of 7, 15 and 9, and cannot pass on a screen that was empty already.
    std::fill_n(screen().memory(), 4000, 'x');
    drawEditorValues(r, 0, EditorLists{});
    EXPECT_EQ(cells(12, 15, 7), std::string(7, ' '));
    EXPECT_EQ(cells(12, 16, 15), std::string(15, ' '));
    EXPECT_EQ(cells(12, 18, 9), std::string(9, ' '));
}

TEST_F(EditorScreenTest, TheHighlightRunsToTheFirstBulletOrColumn79AndComesOffAgain) {
    highlightLabel(field("Name"), true);
    // The highlight adds 0x10 and keeps the low four bits, so 7, 15, 11 and 3 become 0x17, 0x1F,
    // 0x1B and 0x13. It starts at column 1, ahead of the label's text, and takes in the bullet at
    // 10; column 11 is untouched. Because the foreground survives, switching it off can bring back
    // the exact colours.
    EXPECT_EQ(attributes(1, 1, 11), (std::vector<int>{0x17, 0x17, 0x17, 0x17, 0x1F, 0x1B, 0x13, 0x13, 0x17, 0x1F, 7}));
    highlightLabel(field("Name"), false);
    EXPECT_EQ(attributes(1, 1, 10), (std::vector<int>{7, 7, 7, 7, 15, 11, 3, 3, 7, 15}));

    // This label has no bullet to its right, so the bar runs on to 79. Its own dot at 58 lies
    // before the start column, 60.
    highlightLabel(field("Deleted"), true);
    EXPECT_EQ(screen().attributeAt(59, 8), 7) << "the setting's glyph is not part of it";
    EXPECT_EQ(screen().attributeAt(60, 8), 0x1F);
    EXPECT_EQ(screen().attributeAt(79, 8), 0x17);
    EXPECT_EQ(screen().attributeAt(80, 8), 7);

    // A middle-column label: the bar starts at 25 and ends with the bullet at 41, so the value's
    // columns from 43 on keep their colours.
    highlightLabel(field("Sub date"), true);
    EXPECT_EQ(screen().attributeAt(25, 7), 0x17);
    EXPECT_EQ(screen().attributeAt(41, 7), 0x1F);
    EXPECT_EQ(screen().attributeAt(42, 7), 7);
}

}  // namespace
}  // namespace marq
