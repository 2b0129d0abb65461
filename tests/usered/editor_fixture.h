// The sysop's editors on fake platform services: a scripted sysop
// keyboard, an in-memory screen, a fake clock and speaker, and a system
// directory in a temporary directory for the lists' files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/run_reset.h"
#include "door/runtime/door_state.h"
#include "fakes/fake_clock.h"
#include "fakes/recording_speaker.h"
#include "fakes/recording_view.h"
#include "fakes/scripted_keyboard.h"
#include "fakes/temp_dir.h"
#include "key_script.h"
#include "platform/services.h"
#include "tools/bbs_builder.h"
#include "usered/field_editors.h"

namespace marq::testing {

class EditorTest : public ::testing::Test {
public:
    void SetUp() override {
        resetRun();
        doorState().raPath = CountedString<79>(dir.path() + "/");
    }
    void TearDown() override { resetRun(); }

    void type(const KeyScript& keys) {
        for (std::uint16_t key : keys.codes) keyboard.push(key);
    }
    void put(const std::string& name, const tools::Bytes& bytes) const {
        dir.write(name, std::string(bytes.data().begin(), bytes.data().end()));
    }
    platform::LocalConsole& screen() { return platform::localConsole(); }
    // Characters of a screen row from column x, n of them.
    std::string cells(int x, int y, int n) { return screen().rowText(y).substr(static_cast<std::size_t>(x - 1), n); }

    FakeClock clock;
    RecordingView view;
    RecordingSpeaker speaker;
    ScriptedKeyboard keyboard;
    platform::ScopedServices installed{platform::Services{&clock, &keyboard, &view, &speaker, nullptr}};
    TempDir dir;
};

}  // namespace marq::testing
