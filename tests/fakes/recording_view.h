// A sysop's view that draws nothing and records what it was given: the
// plain standard-output text, the bells and the redraws.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen_view.h"

namespace marq::testing {

class RecordingView final : public platform::ScreenView {
public:
    void present(const platform::LocalConsole& console) override;
    void plainText(std::string_view bytes) override { plain.append(bytes); }
    void bell() override { ++bells; }
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    void restore() override { ++restores; }

    // Everything written on standard output, as bytes.
    std::string plain;
    int bells = 0;
    int presents = 0;
    int suspends = 0;
    int resumes = 0;
    int restores = 0;
};

}  // namespace marq::testing
