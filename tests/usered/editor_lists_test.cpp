// The language and protocol lists: read from LANGUAGE.RA, CONFIG.RA and
// PROTOCOL.RA with missing, short and empty records, shown and stepped.
#include "usered/editor_lists.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace marq {
namespace {

using testing::EditorTest;

// Joins the whole list into one string with a bar after each name, so a single comparison checks
// the texts, their order and the count.
std::string names(const LanguageList& list) {
    std::string out;
    for (int i = 0; i < list.count; ++i) out += std::string(list.names[static_cast<std::size_t>(i)].view()) + "|";
    return out;
}
std::string names(const ProtocolList& list) {
    std::string out;
    for (int i = 0; i < list.count; ++i) {
        const ProtocolEntry& e = list.entries[static_cast<std::size_t>(i)];
        // A key of 0 is written as the digit 0, since a zero byte in the string would not be
        // readable in a failed comparison.
        out += std::string(e.name.view()) + "=" + (e.key == 0 ? std::string("0") : std::string(1, e.key)) + "|";
    }
    return out;
}

class LanguageListTest : public EditorTest {};

TEST_F(LanguageListTest, NamedRecordsInOrderAnEmptyNameAndAPartRecordAreNone) {
    tools::Bytes file = tools::languageRa({{"English", ""}, {"", ""}, {"Deutsch und mehr als", ""}, {"Nederlands", ""}});
    // A part record at the end, with a name's length byte.
    std::vector<std::uint8_t> bytes = file.data();
    const std::size_t partRecord = bytes.size();
    // The 100 added bytes would pass for a name: length 3 followed by non-zero characters. A
    // loader that took the part record would put a fourth name at the end of the expected string.
    bytes.resize(partRecord + 100, 5);
    bytes[partRecord] = 3;
    dir.write("LANGUAGE.RA", std::string(bytes.begin(), bytes.end()));
    const LanguageList list = loadLanguageList();
    EXPECT_EQ(names(list), "English|Deutsch und mehr als|Nederlands|");
    // The number counts the names kept, not the file's records, so 2 is Deutsch although record 2
    // is the empty one. The text is cut to ten characters and padded to fifteen.
    EXPECT_EQ(languageField(list, 2).view(), "Deutsch un     ");
}

TEST_F(LanguageListTest, AtMostFifteen) {
    std::vector<tools::LanguageFields> many;
    for (int i = 1; i <= 17; ++i) many.push_back({std::string(1, 'L').append(std::to_string(i)), ""});
    put("LANGUAGE.RA", tools::languageRa(many));
    const LanguageList list = loadLanguageList();
    EXPECT_EQ(list.count, 15);
    EXPECT_EQ(list.names[14].view(), "L15");
}

TEST_F(LanguageListTest, AMissingFileGivesOneNameAndStepsStayThere) {
    const LanguageList list = loadLanguageList();
    // The single entry is a message cut to twenty characters. With a count of one, the step from 1
    // wraps to 1 again.
    EXPECT_EQ(names(list), "LANGUAGE.RA NOT FOUN|");
    EXPECT_EQ(languageField(list, 1).view(), "LANGUAGE.R     ");
    EXPECT_EQ(nextLanguage(list, 1), 1);
    EXPECT_NE(screen().rowText(1).find("LANGUAGE.RA"), std::string::npos) << "the failed open is reported";
}

TEST_F(LanguageListTest, AFileWithoutANamedRecordStillGivesAList) {
    put("LANGUAGE.RA", tools::languageRa({{"", ""}, {"", ""}}));
    EXPECT_EQ(names(loadLanguageList()), "(no name)|");
}

TEST(LanguageSteps, ZeroIsTheFirstAndANumberBeyondTheListShowsAsANumber) {
    LanguageList list;
    list.names[0] = "English";
    list.names[1] = "Deutsch";
    list.count = 2;
    // Language 0 is treated as 1, so its next step is 2. Number 7 lies beyond the two names: it is
    // shown as a number and steps back to 1.
    EXPECT_EQ(languageField(list, 0).view(), "English        ");
    EXPECT_EQ(nextLanguage(list, 0), 2);
    EXPECT_EQ(nextLanguage(list, 1), 2);
    EXPECT_EQ(nextLanguage(list, 2), 1);
    EXPECT_EQ(languageField(list, 7).view(), "Lang. #7       ");
    EXPECT_EQ(nextLanguage(list, 7), 1);
}

class ProtocolListTest : public EditorTest {
public:
    // Lays a CONFIG.RA image over the configuration from its first byte, so it must run before a
    // test sets anything else there.
    void configure(std::array<std::uint8_t, 6> availability) {
        tools::ConfigFields config;
        config.protocolAvailability = availability;
        const tools::Bytes b = tools::configRa(config);
        std::copy(b.data().begin(), b.data().end(), doorState().bbsConfig.data());
    }
    // Fills up to fifteen records, because a shorter file adds no externals. The filler's active
    // value is 0, which keeps it out of the expected lists.
    static std::vector<tools::ProtocolFields> fifteen(std::vector<tools::ProtocolFields> first) {
        while (first.size() < 15) first.push_back({"Unused", 'U', 0});
        return first;
    }
};

TEST_F(ProtocolListTest, BuiltInsByAvailabilityThenActiveExternalsThenNone) {
    // 1 offers a protocol on any connection, and 2 offers it once the connection is error-free; 0
    // and 3 leave it out. Here Xmodem and Ymodem-g have 1, Xmodem/1K and Zmodem have 2.
    configure({1, 2, 0, 3, 1, 2});
    put("PROTOCOL.RA", tools::protocolRa(fifteen({{"Kermit", 'K', 1}, {"Off", 'O', 0}, {"Bimodem sixteen", 'B', 1}})));
    EXPECT_EQ(names(loadProtocolList()), "Xmodem=X|Ymodem-g=G|Kermit=K|Bimodem sixteen=B|none=0|");
    doorState().errorFreeConnect = true;
    EXPECT_EQ(names(loadProtocolList()), "Xmodem=X|Xmodem/1K=1|Ymodem-g=G|Zmodem=Z|Kermit=K|Bimodem sixteen=B|none=0|");
}

TEST_F(ProtocolListTest, OnlyErrorFreeBuiltInsWithoutAnErrorFreeConnectionLeaveTheExternals) {
    configure({2, 2, 2, 2, 2, 2});
    put("PROTOCOL.RA", tools::protocolRa(fifteen({{"Kermit", 'K', 1}})));
    EXPECT_EQ(names(loadProtocolList()), "Kermit=K|none=0|");
}

TEST_F(ProtocolListTest, AMissingOrShortProtocolFileAddsNothing) {
    configure({0, 0, 0, 0, 0, 1});
    EXPECT_EQ(names(loadProtocolList()), "Zmodem=Z|none=0|");
    put("PROTOCOL.RA", tools::protocolRa({{"Kermit", 'K', 1}}));
    EXPECT_EQ(names(loadProtocolList()), "Zmodem=Z|none=0|");
    EXPECT_EQ(screen().rowText(1).find("ERROR"), std::string::npos) << "a short file is not reported";
}

TEST_F(ProtocolListTest, AllTwentyOneOfferedStillEndWithNone) {
    configure({1, 1, 1, 1, 1, 1});
    std::vector<tools::ProtocolFields> externals;
    for (int i = 0; i < 15; ++i) externals.push_back({"Ext" + std::to_string(i), static_cast<char>('a' + i), 1});
    put("PROTOCOL.RA", tools::protocolRa(externals));
    const ProtocolList list = loadProtocolList();
    // Six built-ins, fifteen externals and the closing none make 22, so the last external is at
    // index 20.
    EXPECT_EQ(list.count, 22);
    EXPECT_EQ(list.entries[20].name.view(), "Ext14");
    EXPECT_EQ(list.entries[21].name.view(), "none");
}

TEST(ProtocolSteps, ShownByKeyAndSteppedToTheNext) {
    ProtocolList list;
    list.entries[0] = {"Zmodem", 'Z'};
    list.entries[1] = {"Kermit", 'K'};
    list.entries[2] = {"none", 0};
    list.count = 3;
    EXPECT_EQ(protocolField(list, 'Z').view(), "Zmodem         ");
    EXPECT_EQ(protocolField(list, 0).view(), "none           ");
    // Key 0 belongs to the entry none, while Q belongs to no entry and gives a blank field of the
    // same width.
    EXPECT_EQ(protocolField(list, 'Q').view(), std::string(15, ' '));
    EXPECT_EQ(nextProtocol(list, 'Z'), 'K');
    EXPECT_EQ(nextProtocol(list, 'K'), 0);
    EXPECT_EQ(nextProtocol(list, 0), 'Z');
    EXPECT_EQ(nextProtocol(list, 'Q'), 'Z') << "from a key no entry has: the first";
}

}  // namespace
}  // namespace marq
