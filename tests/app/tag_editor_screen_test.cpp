#include "app/tag_editor_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/user_tag_store.h"
#include "door/door_output_fixture.h"
#include "door/runtime/door_state.h"
#include "fakes/temp_dir.h"
#include "lock_holder.h"

namespace marq {
namespace {

using testing::DoorOutputTest;
using testing::Emulation;

using testing::esc;

// The caller's keys as an ANSI terminal sends them.
const std::string kLeft = esc("[D"), kRight = esc("[C"), kHome = esc("[H"), kEnd = esc("[K");
const std::string kDelete = "\x7f", kBackspace = "\b";

// A caller (John Smith, alias Smithy) on a scripted ANSI line, the tag
// store in a temporary directory that is also the node's directory, and
// the sample positions of the control file without a display file.
class TagEditorTest : public DoorOutputTest {
protected:
    TagEditorTest() {
        oldCwd_ = getcwd(nullptr, 0);
        if (chdir(dir.path().c_str()) != 0) ADD_FAILURE() << "chdir";
        DoorState& st = doorState();
        st.msgBasePath = dir.path() + "/";
        st.callerRecord.setName("John Smith");
        st.callerRecord.setHandle("Smithy");
        // As the door runs: idle polls let the (fake) clock move on.
        st.yieldWhenIdle = true;
        resetAppState();
        ControlSettings& cs = appState().controlSettings;
        cs.displayPos = {5, 8};
        cs.editPos = {5, 14};
        cs.lightBarPos = {28, 19};
        screen().setWindow(1, 1, 80, 23);
    }
    ~TagEditorTest() override {
        resetAppState();
        if (chdir(oldCwd_) != 0) ADD_FAILURE() << "chdir back";
        std::free(oldCwd_);
    }

    void storeLine(const std::string& line) {
        UserTagStore store(doorState().msgBasePath.view(), false);
        ASSERT_TRUE(store.open());
        store.load("John Smith", 0);
        store.putText(UserTagStore::kTagLineItem, line);
        store.save();
        store.close();
    }
    std::string storedLine() {
        UserTagStore store(doorState().msgBasePath.view(), false);
        EXPECT_TRUE(store.open());
        store.load("John Smith", 0);
        store.close();
        return store.getText(UserTagStore::kTagLineItem).str();
    }

    // The characters of a local row from a column, without trailing blanks.
    static std::string localText(int row, int column) {
        std::string s = screen().rowText(row).substr(static_cast<std::size_t>(column - 1));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    testing::TempDir dir;

private:
    char* oldCwd_ = nullptr;
};

TEST_F(TagEditorTest, EditLineKeys) {
    const std::string a65(65, 'a');
    struct Case {
        const char* what;
        std::string text, keys, result;
    };
    const std::vector<Case> cases = {
        {"typing", "", "abc\r", "abc"},
        {"insert before the cursor", "hello", kLeft + kLeft + "X\r", "helXlo"},
        {"Home", "hello", kHome + "X\r", "Xhello"},
        {"End", "hello", kHome + kEnd + "Y\r", "helloY"},
        {"Right stops at the end", "ab", kRight + kRight + "c\r", "abc"},
        {"Left stops at the start", "ab", kLeft + kLeft + kLeft + "c\r", "cab"},
        {"Delete under the cursor", "hello", kHome + kDelete + "\r", "ello"},
        {"Delete at the end", "hello", kDelete + "\r", "hello"},
        {"Backspace", "hello", kLeft + kBackspace + "\r", "helo"},
        {"Backspace at the first position", "hello", kHome + kBackspace + "\r", "hello"},
        {"Esc gives the text as it came", "hello", "xyz" + kBackspace + "\x1b", "hello"},
        {"digits are text, not arrows", "", "6482\r", "6482"},
        {"control characters are not typed", "ab", "\x01\x02\r", "ab"},
        {"code page 437 characters are", "", "\xfa\xfe\xff\r", "\xfa\xfe\xff"},
        {"a 66th character is dropped", a65, "b\r", a65},
        {"in the middle the last one falls off", a65, kHome + "b\r", std::string("b").append(64, 'a')},
        {"an 80-character text is cut at the first key", std::string(80, 'z'), "\r", std::string(65, 'z')},
        {"a longer text is edited as its first 80", std::string(90, 'q'), kEnd + "\r", std::string(65, 'q')},
        {"Esc gives a longer text whole", std::string(90, 'q') + "!", "x\x1b", std::string(90, 'q') + "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.type(c.keys);
        EXPECT_EQ(editLine(c.text, 66, 5, 14).str(), c.result);
        EXPECT_EQ(line.pendingInput(), "");
    }
}

TEST_F(TagEditorTest, EditLineRedrawsOnlyAChangedTextAndWipesWhatGotShorter) {
    line.type("c" + kLeft + kLeft + kBackspace + "\r");
    EXPECT_EQ(editLine("abc", 66, 5, 14).str(), "acc");
    EXPECT_EQ(sent(), esc("[14;5H") + "abc" + esc("[14;8H") +       // first draw, cursor behind the text
                          esc("[14;5H") + "abcc" + esc("[14;9H") +  // "c" typed
                          esc("[14;5H") + esc("[14;8H") +           // Left: nothing to draw
                          esc("[14;5H") + esc("[14;7H") +           // Left
                          esc("[14;5H") + "acc " + esc("[14;6H"));  // Backspace: one blank wipes the old end
}

TEST_F(TagEditorTest, CodedTextShowsEachCodeInGreyAndItsTextInColour) {
    screen().gotoXY(1, 5);
    showCodedText("a@X0Eyellow@X1Fwhite");
    EXPECT_EQ(sent(), "a@X0E" + esc("[1;33m") + "yellow" + esc("[0m") + "@X1F" + esc("[1;44m") + "white");
    EXPECT_EQ(localText(5, 1), "a@X0Eyellow@X1Fwhite");
    for (int x = 1; x <= 20; ++x) {
        const int expected = x <= 5 ? 7 : x <= 11 ? 0x0E : x <= 15 ? 7 : 0x1F;
        EXPECT_EQ(screen().attributeAt(x, 5), expected) << "column " << x;
    }
}

TEST_F(TagEditorTest, CodedTextWithBadCodesShowsThemAsTheyAre) {
    for (const std::string text : {"@XZZ a", "@X1", "@X", "@@X0", "x@Xg1@"}) {
        SCOPED_TRACE(text);
        clearSent();
        screen().gotoXY(1, 6);
        showCodedText(text);
        EXPECT_EQ(sent(), text);
        EXPECT_EQ(localText(6, 1), text);
        EXPECT_EQ(screen().attributeAt(1, 6), 7);
        screen().gotoXY(1, 6);
        screen().clearToEol();
    }
}

TEST_F(TagEditorTest, CodedTextForAnAvatarCaller) {
    setEmulation(Emulation::avatar);
    showCodedText("@X0Ehi");
    EXPECT_EQ(sent(), std::string("@X0E\x16\x01\x0ehi"));
}

// The light bar's selections as the caller was shown them, in order: 1 when
// the first item came in white on red, else 2.
std::vector<int> lightBarSelections(const std::string& sent) {
    std::vector<int> drawn;
    for (std::size_t at = 0; (at = sent.find(" EDiT STRiNG ", at)) != std::string::npos; ++at) {
        const std::size_t colour = sent.rfind("\x1b[", at);
        drawn.push_back(sent.substr(colour, at - colour).find("41") != std::string::npos ? 1 : 2);
    }
    return drawn;
}

TEST_F(TagEditorTest, LightBarMovesBothWaysWithArrowsAndDigits) {
    line.type(kRight + kRight + kLeft + "4" + "6" + "x" + "\r");
    tagEditorScreen(doorState().callerRecord);
    EXPECT_EQ(lightBarSelections(sent()), (std::vector<int>{1, 2, 1, 2, 1, 2}));
    // Left without an editor in between: the session ended at the second item.
    EXPECT_EQ(sent().find(esc("[14;5H")), std::string::npos);
}

TEST_F(TagEditorTest, ALineTypedIsStoredAndShownInItsColours) {
    line.type("\r" + kEnd + " @X0Eyes\r" + kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    EXPECT_EQ(storedLine(), "Uploaded by: Smithy @X0Eyes");
    // The editor's row is cleared and the display shows the line with its
    // code at work (the banner has cleared the local screen since).
    const std::string shown = esc("[14;5H") + esc("[K") + esc("[8;5H") + "Uploaded by: Smithy " + esc("[1;33m") +
                              "yes" + esc("[0m") + esc("[K") + esc("[19;1H");
    EXPECT_NE(sent().find(shown), std::string::npos);
    EXPECT_TRUE(dir.exists("EXITINFO.BBS"));
}

TEST_F(TagEditorTest, TheStartShowsTheStoredLineOrTheDefaultLine) {
    line.type(kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    EXPECT_NE(sent().find(esc("[8;5H") + "Uploaded by: Smithy "), std::string::npos);
    // Only looking stores nothing.
    EXPECT_EQ(storedLine(), "");

    storeLine("@X0Emine");
    clearSent();
    doorState().textColor = 7;
    doorState().textBackground = 0;
    line.type(kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    EXPECT_NE(sent().find(esc("[8;5H") + esc("[1;33m") + "mine "), std::string::npos);
}

TEST_F(TagEditorTest, EscStoresTheLineAsItWas) {
    line.type("\rnot kept\x1b");
    line.typeAt(5000, kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    // The caller had no line: the default one is stored now.
    EXPECT_EQ(storedLine(), "Uploaded by: Smithy");
}

TEST_F(TagEditorTest, EscStoresALongLineWhole) {
    const std::string longLine = std::string(85, 'w') + "@X0Eend";
    storeLine(longLine);
    line.type("\rcut\x1b");
    line.typeAt(5000, kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    EXPECT_EQ(storedLine(), longLine);
}

// Another node holds the store's lock through every wait: the door
// cannot read the caller's line, says so, and stores neither the default
// line nor the unchanged one over the line it could not read.
TEST_F(TagEditorTest, AStoreThatCannotBeReadIsNeverWrittenOverWithAnUnchangedLine) {
    storeLine("@X0Emine");
    const std::string busy = "Tag store busy: your tag line could not be read, please try again.";
    {
        testing::LockHolder otherNode(dir.at("vxm_usr.bbs"));
        // Enter on the line as it came, then Esc; each read of the store
        // waits 9.5 s of the fake clock for the lock.
        line.type("\r\r\rnot kept\x1b");
        line.typeAt(60000, kRight + "\r");
        tagEditorScreen(doorState().callerRecord);
        const std::string s = sent();
        const std::size_t first = s.find(busy);
        ASSERT_NE(first, std::string::npos);
        // Told at the start, and again after each edit that was not stored.
        const std::size_t second = s.find(busy, first + 1);
        ASSERT_NE(second, std::string::npos);
        EXPECT_NE(s.find(busy, second + 1), std::string::npos);
        EXPECT_EQ(s.find("could not be stored"), std::string::npos);
    }
    EXPECT_EQ(storedLine(), "@X0Emine");
}

// The other node lets go while the caller edits: Esc then reads the store
// again and shows the real line, instead of storing the default line over
// it.
TEST_F(TagEditorTest, AStoreBusyAtTheStartIsReadAgainAfterEsc) {
    storeLine("@X0Emine");
    std::optional<testing::LockHolder> otherNode;
    otherNode.emplace(dir.at("vxm_usr.bbs"));
    const std::function<void()> lineWait = clock.onWait;
    clock.onWait = [&] {
        if (otherNode && clock.elapsedMs() >= 9500) otherNode.reset();
        lineWait();
    };
    line.type("\rnot kept\x1b");
    line.typeAt(30000, kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    clock.onWait = lineWait;
    EXPECT_EQ(storedLine(), "@X0Emine");
    const std::string s = sent();
    const std::size_t edited = s.find("Smithynot kept");
    ASSERT_NE(edited, std::string::npos);
    EXPECT_NE(s.find(esc("[8;5H") + esc("[1;33m") + "mine", edited), std::string::npos) << s.substr(edited);
}

TEST_F(TagEditorTest, AnEmptiedLineStoresTheDefaultLineItself) {
    storeLine("ab");
    line.type("\r" + kBackspace + kBackspace + "\r" + kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    EXPECT_EQ(storedLine(), "Uploaded by: Smithy");
    EXPECT_NE(sent().find(esc("[8;5H") + "Uploaded by: Smithy" + esc("[K")), std::string::npos);
}

TEST_F(TagEditorTest, ALineThatCannotBeStoredIsSaidSoAndKeptForAnotherTry) {
    doorState().msgBasePath = dir.path() + "/NO-SUCH-DIR/";
    line.type("\rx\r" + std::string("\r") + "y\r" + kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    const std::string said = "Your tag line could not be stored, please try again.";
    const std::string s = sent();
    const std::size_t first = s.find(said);
    ASSERT_NE(first, std::string::npos);
    // The second edit starts from what was typed, after wiping the message.
    const std::size_t reopened = s.find(esc("[14;5H") + esc("[K") + esc("[14;5H") + "Uploaded by: Smithyx" + esc("[14;25H"), first);
    EXPECT_NE(reopened, std::string::npos);
    EXPECT_NE(s.find(said, reopened), std::string::npos);
    EXPECT_NE(s.find(esc("[8;5H") + "Uploaded by: Smithyxy" + esc("[K")), std::string::npos);
}

// A caller whose drop file gives no name has no record the store can keep:
// told as for a store that cannot be written, and nothing is stored.
TEST_F(TagEditorTest, ACallerWithoutANameIsToldTheLineCannotBeStored) {
    doorState().callerRecord.setName("");
    line.type("\rx\r" + kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    EXPECT_NE(sent().find("Your tag line could not be stored, please try again."), std::string::npos);
    EXPECT_EQ(dir.read("vxm_idx.bbs"), "");
}

TEST_F(TagEditorTest, LeavingWritesTheDropFileAndRunsTheBanner) {
    line.type(kRight + "\r");
    tagEditorScreen(doorState().callerRecord);
    EXPECT_TRUE(dir.exists("EXITINFO.BBS"));
    const std::string dots(3, '\xfa');
    const std::string s = " " + dots + " THANX 4 USiNG VEXIM! MARQ v1.2 " + dots + " ";
    ASSERT_EQ(s.size(), 40u);
    EXPECT_EQ(screen().rowText(10).substr(19, 40), s);
    // The white character has run to the last one.
    for (int x = 20; x <= 58; ++x) EXPECT_EQ(screen().attributeAt(x, 10), 0x08) << "column " << x;
    EXPECT_EQ(screen().attributeAt(59, 10), 0x0F);
    EXPECT_EQ(screen().attributeAt(60, 10), 0x00);
    // One display frame per step.
    EXPECT_GE(clock.sleptMs(), 39 * 14);
    EXPECT_LT(clock.sleptMs(), 39 * 15);
    const std::string start = esc("[2J") + esc("[H") + esc("[10;20H") + esc("[1;30m") + s + esc("[0;30m") + "  ";
    EXPECT_NE(sent().find(start), std::string::npos);
    EXPECT_NE(sent().find(esc("[10;20H") + esc("[1m") + " " + esc("[37m") + "\xfa"), std::string::npos);
}

}  // namespace
}  // namespace marq
