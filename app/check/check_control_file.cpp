// The control file as readControlFile reads it, and what its values name:
// the tag editor's screen for each kind of caller, the EXECUTE command.
#include <string>

#include "app/check/check_parts.h"
#include "app/app_state.h"
#include "app/control_file.h"
#include "door/lifecycle/door_start.h"
#include "door/runtime/door_state.h"
#include "door/screen/display_file.h"
#include "exec/command_interpreter.h"
#include "exec/run_failure.h"
#include "exec/run_program.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "support/dos_file.h"
#include "support/file_access.h"
#include "support/text_file.h"
#include "support/text_routines.h"

namespace marq::check {

namespace {

// Reads the file into the run's settings; false when a run could not.
bool readSettings(Report& r, const std::string& path) {
    // Tested apart from the open below so that a missing file gets its own message and the advice
    // to copy the sample, not an access fix.
    if (!fileExists(path)) {
        r.fault("MARQ!.CTL", "! " + shown(path) + " MISSING: every run ends at once (exit code 1)",
                "copy the sample (share/marq/MARQ!.CTL) there: the control file is read from the directory the "
                "program was started from (a link to it in the door directory reads the one beside the link)");
        return false;
    }
    // The probe supplies the DOS error to report if the file cannot be opened. It is closed before
    // TextReader opens the same path.
    DosFile probe;
    if (const int e = probe.open(path, 1, OpenMode::ReadOnly)) {
        r.fault("MARQ!.CTL", dosErrorText(path, e) + ": every run ends at once (exit code 1)",
                accessFix("read", platform::hostPathOf(path).path));
        return false;
    }
    probe.host().close();
    TextReader in;
    in.open(path);
    ControlSettings& s = appState().controlSettings;
    // Each line is applied to the run's settings as it is read, and an unknown key does not end
    // the loop. The settings stay in appState(), where checkPositions, checkScreens and
    // checkExecute pick them up.
    for (int number = 1; !in.atEnd(); ++number) {
        const Text line = in.readLine();
        const std::string thing = "MARQ!.CTL line " + std::to_string(number);
        // A cut line is only noted; the part that was read is still applied below.
        if (in.lineWasCut()) r.note(thing, "longer than 255 characters: the rest of it is not read");
        if (applyControlLine(s, line.view()) == ControlLine::UnknownKey)
            r.note(thing, "\"" + shown(trimmedSpaces(line.view())) + "\" sets no key marq reads: the line is ignored",
                   "the keys are ANSI, USERDOES, EXECUTE, DISPLAYPOS, EDITPOS and LIGHTBARPOS");
    }
    in.close();
    r.ok("MARQ!.CTL", where(path));
    return true;
}

std::string positionText(const char* key, ScreenPos p) {
    return std::string(key) + " " + std::to_string(p.column) + "," + std::to_string(p.row);
}

// Positions off the screen are notes, never faults, and the summary line with all three values is
// written either way.
void checkPositions(Report& r) {
    const ControlSettings& s = appState().controlSettings;
    const struct {
        const char* key;
        ScreenPos pos;
    } positions[] = {{"DISPLAYPOS", s.displayPos}, {"EDITPOS", s.editPos}, {"LIGHTBARPOS", s.lightBarPos}};
    std::string all;
    for (const auto& p : positions) {
        all += (all.empty() ? "" : ", ") + positionText(p.key, p.pos);
        // 80,25 is the last position accepted; 81,5 and 10,26 are noted. A position that no line
        // of the control file set is still 0,0 and is noted too.
        if (p.pos.column == 0 || p.pos.row == 0 || p.pos.column > 80 || p.pos.row > 25)
            r.note(p.key, std::to_string(p.pos.column) + "," + std::to_string(p.pos.row) +
                              " lies off the 80 x 25 screen, whose columns and rows count from 1",
                   "set " + std::string(p.key) + "=column,row in MARQ!.CTL");
    }
    r.ok("positions", all);
    if (s.userDoesText.empty())
        r.note("USERDOES", "empty: the BBS shows no activity for the node while the door runs");
}

// Pairs a kind of caller, as worded in the report, with the emulation flags that select its screen
// variant.
struct CallerKind {
    const char* name;
    CallerEmulation emulation;
};

// The flags stand in the order plain ASCII, ANSI, AVATAR, RIP. RIP callers have ANSI on as well.
// checkScreens takes the RIP entry by its index 3, so a row added or moved before it would break
// that lookup.
constexpr CallerKind kKinds[] = {
    {"plain-text callers", {true, false, false, false}},
    {"ANSI callers", {false, true, false, false}},
    {"AVATAR callers", {false, false, true, false}},
    {"RIP callers", {false, true, false, true}},
};

// All four flags must agree. ANSI and AVATAR on together, for example, match no row of kKinds.
bool sameEmulation(const CallerEmulation& a, const CallerEmulation& b) {
    return a.plainAscii == b.plainAscii && a.ansiOn == b.ansiOn && a.avatarOn == b.avatarOn && a.ripOn == b.ripOn;
}

// Only a missing file leads to the advice to draw or copy the screen; any other error is answered
// with the fix for read access.
std::string screenFix(int dosError, const std::string& file, const std::string& ctl) {
    if (dosError == platform::kDosFileNotFound)
        return "draw " + file + " (or copy the sample's, share/marq/) beside the screen's other variants, or correct "
                                "ANSI= in " + ctl;
    return accessFix("read", platform::hostPathOf(file).path);
}

// The screen of one kind of caller: a fault when it is this call's
// caller's, a note for the others.
void checkScreenFor(Report& r, const std::string& thing, const std::string& file, bool thisCaller,
                    const std::string& ctl) {
    DosFile probe;
    // The error is saved before the probe is closed, and it decides both the severity and the fix
    // below.
    const int e = probe.open(file, 1, OpenMode::ReadOnly);
    probe.host().close();
    const std::string whose = thisCaller ? " (this call's caller)" : "";
    if (e == 0) {
        r.ok(thing, where(file) + whose);
        return;
    }
    const std::string text = dosErrorText(file, e) + ": they get no screen behind the line and the light bar" + whose;
    if (thisCaller)
        r.fault(thing, text, screenFix(e, file, ctl));
    else
        r.note(thing, text, screenFix(e, file, ctl));
}

// Works from the general to the particular: an empty ANSI= or a missing directory ends the check
// with one finding, since it affects every kind of caller alike. Otherwise each kind's variant is
// probed, and the caller of this call is marked among them.
void checkScreens(Report& r, const std::string& ctl) {
    const std::string ansi(appState().controlSettings.ansiScreen.view());
    if (ansi.empty()) {
        r.note("ANSI", "empty: the tag editor shows no screen behind the line and the light bar",
               "name the screen in " + ctl + " without its extension (ANSI=C:\\DOOR\\TAGEDIT)");
        return;
    }
    // The first day's mistake: a directory that is not there, for every
    // kind of caller at once.
    const std::string_view dir = platform::directoryPart(ansi);
    // A screen named without a directory has nothing to test here and goes straight on to the
    // variants.
    if (!dir.empty()) {
        if (const HostDirectory d = hostDirectory(dir); d.dosError != 0) {
            r.fault("ANSI", dosErrorText(dir, d.dosError) + ": no caller gets the tag editor's screen",
                    "create " + shown(dir) + " and put the screen there, or correct ANSI= in " + ctl +
                        " (the screen's path without its extension)");
            return;
        }
    }
    const DoorState& st = doorState();
    // The initialisers follow the same flag order as kKinds, which sameEmulation relies on to
    // recognise this call's caller.
    const CallerEmulation callers{st.plainAscii, st.ansiOn, st.avatarOn, st.ripOn};
    bool callersShown = false;
    for (const CallerKind& kind : kKinds) {
        const bool mine = sameEmulation(kind.emulation, callers);
        callersShown = callersShown || mine;
        checkScreenFor(r, std::string("screen for ") + kind.name, displayFileVariant(ansi, kind.emulation), mine, ctl);
    }
    // When the caller's flags match no row of the table, the variant for exactly those flags is
    // checked on its own, so this call's caller is covered in any case.
    if (!callersShown)
        checkScreenFor(r, "screen for this call's caller", displayFileVariant(ansi, callers), true, ctl);
    // A RIP caller's local screen shows the ANSI variant beside it.
    const std::string rip = displayFileVariant(ansi, kKinds[3].emulation);
    // Swaps the last three characters, so a name ending in TAGEDIT.RIP becomes one ending in
    // TAGEDIT.ANS. If the variant chosen for RIP callers already ends in ANS, the names are equal
    // and nothing is noted.
    const std::string ansiBeside = rip.substr(0, rip.size() - 3) + "ANS";
    if (rip != ansiBeside && fileExists(rip) && !fileExists(ansiBeside))
        r.note("screen for RIP callers", "no " + shown(ansiBeside) + " beside it: the sysop's screen stays empty for them");
}

std::string hex(std::uint16_t word) { return std::string(wordToHex(word).view()); }

// Resolves the EXECUTE command without running it. An empty command is a valid setting and gives a
// note; one that cannot be resolved is a fault.
void checkExecute(Report& r, const std::string& ctl) {
    const std::string command(trimmedSpaces(appState().controlSettings.executeCommand.view()));
    if (command.empty()) {
        r.note("EXECUTE", "empty: uploads are tagged without a scan",
               "to scan uploads, name the scanner in " + ctl + " (see share/marq/examples/scan-upload.sh)");
        return;
    }
    // As the run resolves it, the upload's path being a word of its own.
    Text name(appState().controlSettings.executeCommand.view());
    ProgramKind kind = kProgramNotFound;
    // A result other than 0 is the failure word, which the report shows in hexadecimal together
    // with its reason.
    if (const std::uint16_t failure = findProgramToRun(name, kind, true)) {
        r.fault("EXECUTE", "! Unable to run " + shown(command) + " (" + hex(failure) + "h): " +
                               shown(runFailureReason(command, failure)) +
                               ": every upload the BBS passes with two or more words ends unscanned (exit code 127)",
                "correct EXECUTE= in " + ctl + ": one program, its options in a wrapper script");
        return;
    }
    std::string text = shown(command);
    // The resolved name is added only where it differs from what the control file says.
    if (name.view() != command) text += " is " + name.str();
    if (kind == kBatchFile) text += ", run by " + interpreterPath().str();
    r.ok("EXECUTE", text + "; it runs when the BBS passes two or more words");
}

}  // namespace

// The program directory is set first because the control file is looked for there. If the file
// cannot be read, the other checks are skipped, as they would only judge default settings. The
// host path in ctl serves the fix texts, so that they name the file as the sysop finds it on this
// machine.
void checkControlFile(Context& c) {
    DoorState& st = doorState();
    st.programDir = programDirectory();
    const std::string path = controlFilePath();
    if (!readSettings(c.report, path)) return;
    const std::string ctl = platform::hostPathOf(path).path;
    checkPositions(c.report);
    checkScreens(c.report, ctl);
    checkExecute(c.report, ctl);
}

}  // namespace marq::check
