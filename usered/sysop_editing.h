// Whether one of the sysop's editors holds the screen: the editor keys act
// through the key poll, so Alt-E or Alt-S pressed inside an editor would
// otherwise open a second one over it.
#pragma once

namespace marq {

class SysopEditing {
public:
    SysopEditing() { active() = true; }
    ~SysopEditing() { active() = false; }
    SysopEditing(const SysopEditing&) = delete;
    SysopEditing& operator=(const SysopEditing&) = delete;

    static bool& active() {
        static bool editing = false;
        return editing;
    }
};

}  // namespace marq
