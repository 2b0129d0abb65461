// A door with a caller on a scripted line and the sysop's side on fakes:
// the run starts clean (resetRun), the local emulator records into the
// door state, and of the hooks only the output layer's are installed (a
// code's wait for Enter, a nested display file, the prompt).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "console/emulate_local.h"
#include "door/door_wiring.h"
#include "door/run_reset.h"
#include "door/runtime/door_state.h"
#include "fakes/byte_spelling.h"
#include "fakes/fake_clock.h"
#include "fakes/recording_speaker.h"
#include "fakes/recording_view.h"
#include "fakes/scripted_keyboard.h"
#include "fakes/scripted_line.h"
#include "fakes/temp_dir.h"
#include "platform/services.h"
#include "records/language_record.h"
#include "tools/bbs_builder.h"

namespace marq::testing {

enum class Emulation { plain, ansi, avatar, both };

class DoorOutputTest : public ::testing::Test {
protected:
    DoorOutputTest() : line(clock), installed_(platform::Services{&clock, &keyboard, &view, &speaker, &line}) {
        resetRun();
        bindEmulator(&doorStateSink());
        wireOutputHooks();
        DoorState& st = doorState();
        st.textColor = 7;
        st.callerRows = 24;
        st.remoteActive = true;
        st.clockRunning = true;
        st.timeLeft = 60;
        st.lastClockMinute = 10 * 60;  // the fake clock starts at 10:00
        st.lastHousekeeping = 0;
        setEmulation(Emulation::ansi);
    }
    ~DoorOutputTest() override { resetRun(); }

    static void setEmulation(Emulation e) {
        DoorState& st = doorState();
        st.ansiOn = e == Emulation::ansi || e == Emulation::both;
        st.avatarOn = e == Emulation::avatar || e == Emulation::both;
        st.plainAscii = e == Emulation::plain;
    }

    // Everything the caller has been sent, flushed or not; and forgetting it.
    std::string sent() const { return line.allSent(); }
    void clearSent() {
        line.flush();
        line.clearSent();
    }

    static platform::LocalConsole& screen() { return platform::localConsole(); }
    // Row y of the local screen without its trailing blanks.
    static std::string localRow(int y) {
        std::string s = screen().rowText(y);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    FakeClock clock;
    ScriptedLine line;
    ScriptedKeyboard keyboard;
    RecordingView view;
    RecordingSpeaker speaker;

private:
    platform::ScopedServices installed_;
};

// The same with the BBS's directories in a temporary directory: raPath is
// the directory itself, textPath its TEXT sub-directory, and the caller's
// language file is LANG.LNG in it.
class DoorFilesTest : public DoorOutputTest {
protected:
    DoorFilesTest() {
        DoorState& st = doorState();
        st.raPath = dir.path() + "/";
        st.textPath = dir.path() + "/TEXT/";
        st.languageRecord.setText<60>(LanguageRecord::kTextFile, dir.at("LANG.LNG"));
        dir.makeDir("TEXT");
    }

    void writeLanguageFile(const std::map<int, tools::LanguageText>& texts, int count) {
        const tools::Bytes b = tools::languageTextFile(texts, count);
        dir.write("LANG.LNG", std::string(b.data().begin(), b.data().end()));
    }

    TempDir dir;
};

}  // namespace marq::testing
