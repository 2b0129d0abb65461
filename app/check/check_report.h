// What the setup check found, one line for each thing it looked at:
//
//   ok    RA: C:\RA\ (/srv/bbs/RA/)
//   note  EVENTS.RA: none in the node directory: no event is shown
//   FAULT MARQ!.CTL ANSI: ERROR 003 : PATH C:\DOORS\ NOT FOUND; fix: ...
//
// A fault is something a run needs that is wrong: the run would end on an
// error, leave its work undone or show the caller a broken screen. A note
// is what a run does without, or what the sysop may want to know. Each
// line goes out as it is found, so that a check waiting on a lock has
// shown what came before.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace marq::check {

class Report {
public:
    // out receives each line, with its line end.
    explicit Report(std::function<void(std::string_view)> out) : out_(std::move(out)) {}

    void ok(std::string_view thing, std::string_view text);
    void note(std::string_view thing, std::string_view text, std::string_view fix = {});
    void fault(std::string_view thing, std::string_view text, std::string_view fix);

    int faults() const { return faults_; }
    int notes() const { return notes_; }
    // The closing line: how many of each, and what it means for a run.
    void summary();

private:
    void line(std::string_view tag, std::string_view thing, std::string_view text, std::string_view fix);

    std::function<void(std::string_view)> out_;
    int faults_ = 0;
    int notes_ = 0;
};

// A text from the BBS's files (code page 437) as the check prints it:
// UTF-8, with control characters as "?", so that no text of a file can
// start a line of its own or reach the terminal as a control.
std::string shown(std::string_view cp437);

// A path as the check names it: the DOS text as written, and where it is
// on this machine when that differs ("C:\RA\ (/srv/bbs/RA/)").
std::string where(std::string_view dosPath);

}  // namespace marq::check
