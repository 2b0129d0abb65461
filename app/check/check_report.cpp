/*
 * Formats each finding as one line and hands it to the callback at once. The three kinds of
 * finding share one formatter; notes and faults are also counted, and the summary is built from
 * those counts, so it must come last.
 */
#include "app/check/check_report.h"

#include "platform/cp437.h"
#include "platform/dos_path.h"

namespace marq::check {

// The tags passed in are six characters wide, so the names line up; an empty fix is left out.
void Report::line(std::string_view tag, std::string_view thing, std::string_view text, std::string_view fix) {
    std::string l(tag);
    l.append(thing).append(": ").append(text);
    if (!fix.empty()) l.append("; fix: ").append(fix);
    l.push_back('\n');
    out_(l);
}

void Report::ok(std::string_view thing, std::string_view text) { line("ok    ", thing, text, {}); }

void Report::note(std::string_view thing, std::string_view text, std::string_view fix) {
    ++notes_;
    line("note  ", thing, text, fix);
}

void Report::fault(std::string_view thing, std::string_view text, std::string_view fix) {
    ++faults_;
    line("FAULT ", thing, text, fix);
}

void Report::summary() {
    auto count = [](int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    std::string l = "marq --check: " + count(faults_, "fault") + ", " + count(notes_, "note");
    l += faults_ > 0 ? ": a run here would not do all it should; put the faults right and check again\n"
                     : ": a run here has what it needs\n";
    out_(l);
}

std::string shown(std::string_view cp437) {
    std::string printable;
    // The cast matters where char is signed: 0x82 would be negative and be taken for a control
    // character.
    for (char c : cp437) printable.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    return platform::cp437ToUtf8(printable);
}

std::string where(std::string_view dosPath) {
    std::string text = shown(dosPath);
    // A path without a drive letter is printed once, as written.
    if (!platform::hasDriveLetter(dosPath)) return text;
    const platform::HostPath host = platform::hostPathOf(dosPath);
    if (host.ok()) text += " (" + host.path + ")";
    return text;
}

}  // namespace marq::check
