// The PC speaker. On Linux a tone is the bell on the sysop's terminal; its
// duration still passes, since the caller of tone() pauses for it.
#pragma once

namespace marq::platform {

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void tone(int hertz) = 0;
    virtual void silence() = 0;
};

}  // namespace marq::platform
