// The split-screen chat: the sysop types in the upper window (rows 2 to
// 10), the caller in the lower one (rows 14 to 22), both seen on both
// screens.
#include "door/chat/chat.h"

#include "door/chat/chat_frame.h"
#include "door/chat/chat_text.h"
#include "door/chat/chat_window.h"
#include "door/input/key_input.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "door/sysop/hot_keys.h"
#include "door/sysop/status_line.h"
#include "door/sysop/sysop_shell.h"
#include "platform/ascii.h"
#include "platform/pc_colours.h"
#include "platform/pc_keys.h"
#include "platform/services.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace keys = platform::keys;
namespace ascii = platform::ascii;
namespace colour = platform::colour;

constexpr int kSysopFirstRow = 2;
constexpr int kCallerFirstRow = 14;
constexpr std::uint8_t kCtrlR = 18, kCtrlW = 23, kCtrlY = 25;
constexpr int kBellHertz = 1000;

platform::LocalConsole& local() { return platform::localConsole(); }

// The windows draw on both sides, the echo in the chat's colours.
class BothSides final : public ChatScreen {
public:
    void moveTo(int column, int row) override {
        gotoXY(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
    }
    void writeRaw(std::string_view bytes) override { marq::writeRaw(bytes); }
    void clearToEol() override { marq::clearToEol(); }
    void echo(std::string_view text, bool endLine) override { chatWrite(false, endLine, text); }
};

struct SplitChat {
    ChatWindow sysop{kSysopFirstRow};
    ChatWindow caller{kCallerFirstRow};
    BothSides screen;
};

// The caller's label goes out as it stands: a handle is the caller's own
// text and must not be read as display codes.
void drawRunsBothSides(const FrameRow& row) {
    for (const FrameRun& run : row) {
        setColor(run.colour);
        writeRaw(run.bytes);
    }
}

void drawRunsLocally(const FrameRow& row) {
    for (const FrameRun& run : row) {
        local().setAttribute(run.colour);
        local().write(run.bytes);
    }
}

void writeLinesBothSides(const ChatWindow& w) {
    gotoXY(1, static_cast<std::uint8_t>(w.firstRow()));
    for (int r = w.firstRow(); r <= w.row(); ++r) {
        chatWrite(false, true, w.line(r).view());
        // A full row gets no line end; the caller's terminal holds its
        // cursor in the last column until the next character comes, so an
        // empty row after it would end up on the same row there.
        if (w.line(r).size() == ChatWindow::kWidth && r < w.row()) gotoXY(1, static_cast<std::uint8_t>(r + 1));
    }
}

void writeLinesLocally(const ChatWindow& w) {
    local().gotoXY(1, w.firstRow());
    for (int r = w.firstRow(); r <= w.row(); ++r) chatWrite(true, true, w.line(r).view());
}

void toEndOfLine(const ChatWindow& w) {
    gotoXY(static_cast<std::uint8_t>(w.currentLine().size() + 1), static_cast<std::uint8_t>(w.row()));
}

// The whole chat screen, for the caller and locally. The frame may use the
// screen's last row above the status line.
void drawInFull(const SplitChat& chat) {
    platform::LocalConsole& console = local();
    forceColor(colour::kWhite);
    clearScreen();
    console.setWindow(1, 1, platform::LocalConsole::kColumns, console.lastRow());
    drawRunsBothSides(chatTopBorder());
    gotoXY(1, 11);
    drawRunsBothSides(chatBottomBorder());
    gotoXY(1, 12);
    drawRunsBothSides(chatKeyHelp());
    gotoXY(1, 13);
    drawRunsBothSides(chatCallerBorder(chatCallerLabel().view()));
    gotoXY(1, 23);
    drawRunsBothSides(chatBottomBorder());
    writeLinesBothSides(chat.sysop);
    writeLinesBothSides(chat.caller);
    console.setWindow(1, 1, platform::LocalConsole::kColumns, console.lastRow() - 1);
    toEndOfLine(chat.caller);
}

// The sysop's own redraw: the local screen alone, the caller's screen left
// as it is.
void drawLocally(const SplitChat& chat) {
    platform::LocalConsole& console = local();
    const DoorState& st = doorState();
    console.setWindow(1, 1, platform::LocalConsole::kColumns, console.lastRow());
    console.setAttribute(colour::kWhite);
    console.clearWindow();
    drawRunsLocally(shiftedLeft(chatTopBorder()));
    console.gotoXY(1, 11);
    drawRunsLocally(shiftedLeft(chatBottomBorder()));
    console.gotoXY(1, 12);
    drawRunsLocally(chatKeyHelp());
    console.gotoXY(1, 13);
    drawRunsLocally(shiftedLeft(chatCallerBorder(chatCallerLabel().view())));
    console.gotoXY(1, 23);
    drawRunsLocally(shiftedLeft(chatBottomBorder()));
    writeLinesLocally(chat.sysop);
    writeLinesLocally(chat.caller);
    console.setWindow(1, 1, platform::LocalConsole::kColumns, console.lastRow() - 1);
    console.gotoXY(static_cast<int>(chat.sysop.currentLine().size()) + 1, chat.sysop.row());
    // The local colour is the caller's again, so that the next echo, which
    // only sends what changes, is drawn locally in its own colour.
    console.setAttribute(static_cast<std::uint8_t>(st.textColor + 16 * st.textBackground));
}

// The time check, the raw read and the first layer of hot keys: the chat
// handles the shell and the user editor itself, and a second chat key
// must not start a chat inside this one.
void pollFirstLayer(KeyEvent& event) {
    checkTime();
    readKeyRaw(event);
    if (event.code != 0 && event.fromLocal) actOnHotKeysFirst(event);
}

void sysopOnlyKeys(const KeyEvent& event, const SplitChat& chat) {
    if (event.code == keys::kAltE) {
        if (!doorState().localMode && doorHooks().userEditor != nullptr) doorHooks().userEditor();
        if (!doorState().localMode) drawInFull(chat);
    } else if (event.code == keys::kAltJ) {
        sysopShell();
        drawInFull(chat);
        drawStatusLine();
    }
}

void actOnKey(const KeyEvent& event, SplitChat& chat) {
    const std::uint8_t ch = event.character();
    if (ch == ascii::kBell) {
        sendRaw("\a");
        beepTicks(kBellHertz, 1);
    }
    if (event.fromLocal) sysopOnlyKeys(event, chat);
    ChatWindow& w = event.fromLocal ? chat.sysop : chat.caller;
    if (doorState().textBackground != 0) setBackground(colour::kBlack);
    const int column = static_cast<int>(w.currentLine().size()) + 1;
    if (local().whereX() != column || local().whereY() != w.row()) toEndOfLine(w);
    switch (ch) {
        case ascii::kBackspace: w.backspace(chat.screen); break;
        case kCtrlW: w.wipe(chat.screen); break;
        case kCtrlR:
            if (event.fromLocal)
                drawLocally(chat);
            else
                drawInFull(chat);
            break;
        case kCtrlY: w.clearLine(chat.screen); break;
        case ascii::kReturn: w.enter(chat.screen); break;
        default:
            if (ch >= ' ') w.type(static_cast<char>(ch), chat.screen);
            break;
    }
}

}  // namespace

void runSplitChat() {
    SplitChat chat;
    setBackground(colour::kBlack);
    gotoXY(1, kSysopFirstRow);
    drawInFull(chat);
    for (;;) {
        KeyEvent event;
        pollFirstLayer(event);
        if (event.code == 0) {
            // No Esc can come from a terminal that has gone: the chat ends
            // as by one.
            if (sysopKeyboardGone()) return;
            continue;
        }
        actOnKey(event, chat);
        if (event.character() == ascii::kEscape && event.fromLocal) return;
    }
}

void runChat(std::uint8_t split) {
    if (split != 0 && doorState().ansiOn)
        runSplitChat();
    else
        runLineChat();
}

}  // namespace marq
