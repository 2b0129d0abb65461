// Movement between the user editor's fields, from every column's edges.
#include "usered/editor_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "key_script.h"
#include "platform/pc_keys.h"

namespace marq {
namespace {

namespace keys = platform::keys;

struct MoveCase {
    const char* from;
    std::uint16_t key;
    const char* to;
};

// The move in the test's name: "Name Down to Handle".
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.from << ' ' << testing::keyName(c.key) << " to " << c.to;
}

class FieldMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FieldMoves, GoToTheFieldOnTheScreen) {
    const MoveCase& c = GetParam();
    const int from = fieldIndex(c.from);
    ASSERT_GE(from, 0) << c.from;
    EXPECT_STREQ(editorFields()[static_cast<std::size_t>(moveField(from, c.key))].label, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FieldMoves,
    ::testing::Values(
        // Down the columns, on to the next column's top, the last back to the first.
        MoveCase{"Name", keys::kDown, "Handle"}, MoveCase{"Ad3", keys::kDown, "Last time"},
        MoveCase{"TodayK", keys::kDown, "Messages posted"}, MoveCase{"Last msg group", keys::kDown, "Deleted"},
        MoveCase{"Post bill", keys::kDown, "Name"},
        // Up: the reverse.
        MoveCase{"Name", keys::kUp, "Post bill"}, MoveCase{"Last time", keys::kUp, "Ad3"},
        MoveCase{"Messages posted", keys::kUp, "TodayK"}, MoveCase{"Deleted", keys::kUp, "Last msg group"},
        MoveCase{"Birthdate", keys::kUp, "Sub date"},
        // Right along the rows, from a row's last field to the next row's first.
        MoveCase{"Last time", keys::kRight, "Last msg area"}, MoveCase{"Last msg area", keys::kRight, "Level"},
        MoveCase{"Name", keys::kRight, "Messages posted"}, MoveCase{"Messages posted", keys::kRight, "Handle"},
        MoveCase{"Last msg group", keys::kRight, "Data#"}, MoveCase{"A Flags", keys::kRight, "Birthdate"},
        MoveCase{"Birthdate", keys::kRight, "Deleted"}, MoveCase{"Deleted", keys::kRight, "B Flags"},
        MoveCase{"TodayK", keys::kRight, "Hidden"}, MoveCase{"Hidden", keys::kRight, "Fwd"},
        MoveCase{"Ad3", keys::kRight, "Post bill"}, MoveCase{"Post bill", keys::kRight, "Name"},
        // Left: the reverse.
        MoveCase{"A Flags", keys::kLeft, "Sub date"}, MoveCase{"Name", keys::kLeft, "Post bill"},
        MoveCase{"Level", keys::kLeft, "Last msg area"}, MoveCase{"Handle", keys::kLeft, "Messages posted"},
        MoveCase{"Deleted", keys::kLeft, "Birthdate"}, MoveCase{"Fwd", keys::kLeft, "Hidden"},
        // Other keys stay.
        MoveCase{"Level", keys::kHome, "Level"}, MoveCase{"Level", keys::kEnter, "Level"}));

TEST(EditorFields, ValueAndHighlightColumnsByScreenColumn) {
    const auto field = [](const char* label) { return editorFields()[static_cast<std::size_t>(fieldIndex(label))]; };
    EXPECT_EQ(valueColumn(field("Date")), 12);
    EXPECT_EQ(valueColumn(field("Fwd")), 7);
    EXPECT_EQ(valueColumn(field("Last time")), 43);
    EXPECT_EQ(valueColumn(field("High msg read")), 72);
    EXPECT_EQ(valueColumn(field("Guest")), 58);
    EXPECT_EQ(highlightStart(field("Name")), 1);
    EXPECT_EQ(highlightStart(field("Sub date")), 25);
    EXPECT_EQ(highlightStart(field("High msg read")), 54);
    EXPECT_EQ(highlightStart(field("Guest")), 60);
}

}  // namespace
}  // namespace marq
