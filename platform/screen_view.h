// What the sysop sees of the local screen.
//
// With standard output on a terminal, the view draws the screen image on it
// (code page 437 as Unicode, 16 colours and blink, only the cells that
// changed since the last present()). Without one, nothing is drawn and the
// program's standard output is printed as plain UTF-8 lines, for tests and
// BBS logs.
#pragma once

#include <string_view>

namespace marq::platform {

class LocalConsole;

class ScreenView {
public:
    virtual ~ScreenView() = default;
    // Brings the sysop's view up to date with the image and cursor.
    virtual void present(const LocalConsole& console) = 0;
    // Bytes (code page 437) written on the program's standard output.
    virtual void plainText(std::string_view bytes) = 0;
    // The speaker's tone: the bell, on a terminal.
    virtual void bell() = 0;
    // Hands the terminal back in its normal mode (a child program runs) and
    // takes it again.
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // Gives the terminal back as it was at start; safe to call more than once
    // and from the end of a signal.
    virtual void restore() = 0;
};

}  // namespace marq::platform
