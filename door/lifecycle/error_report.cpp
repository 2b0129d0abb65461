#include "door/lifecycle/error_report.h"

#include "door/bbs/drop_files.h"
#include "door/bbs/node_presence.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "platform/directory_cache.h"
#include "platform/host_file.h"
#include "platform/pc_colours.h"
#include "platform/program_path.h"
#include "platform/services.h"
#include "platform/signals.h"
#include "support/date_time.h"
#include "support/erase_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace colour = platform::colour;

// The exit procedure this one replaced, to hand on to: a link of the
// program's exit procedure chain (support/program_end.h), process-wide as
// the chain is.
ExitProcedure gPrevious = nullptr;

// One row of the table that runErrorText searches from the top; the order of the rows does not
// matter, but the first of two equal numbers would win.
struct ErrorText {
    std::uint8_t number;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Bad drive request struct length"},
    {152, "Drive not ready"},
    {154, "CRC error in data"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector Not Found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Arithmetic overflow error"},
    {216, "General Protection fault"},
};

// The node's presence files: USERDOES.n, then RAREADY.n when the BBS left
// one. Before the door has opened the call there is no node to free (the
// number is 0 and the paths are not known), so nothing is touched.
void freeTheNode() {
    const DoorState& st = doorState();
    if (st.localMode || st.nodeNumber == 0) return;
    // Both names are looked up in one reading of the semaphore directory.
    const platform::LookupStep step;
    removeUserDoes();
    std::string ready = st.semaphorePath + ("RAREADY." + std::string(wordToText(st.nodeNumber).view()));
    if (fileExists(ready)) eraseFile(ready);
}

void showReport(const ProgramEnd& end) {
    platform::LocalConsole& console = platform::localConsole();
    console.setAttribute(colour::kLightRed);
    console.clearWindow();
    console.writeStdout(runErrorLine(end) + "\r\n");
    console.writeStdout("\r\nPlease call one of the Vexim! Reg or Distsites, upload the VXM!ERR.TXT\r\n");
    console.writeStdout("and notify the coder of this program. Thanks for your support!\r\n");
}

void appendEntry(const ProgramEnd& end) {
    DosFile file;
    // With a record size of 1, the size, seek and write below count in bytes. If the file cannot
    // be opened the entry is given up silently and the end goes on.
    if (!openFile(file, doorState().raPath + "VXM!ERR.TXT", 1, OpenMode::ExistingOrCreate)) return;
    Text entry = errorReportEntry(end);
    // Moves past the earlier entries, which the write would otherwise overwrite from the start of
    // the file.
    file.seek(file.size());
    file.blockWrite(entry.data(), static_cast<std::uint32_t>(entry.size()));
    file.close();
}

// The lengths add up to 4 x (3 + 2) + 5 + 5 = 30 ticks. It runs last, when the entry is already
// written.
void errorSound() {
    for (int i = 0; i < 4; ++i) {
        beepTicks(1000, 3);
        delayTicks(2);
    }
    beepTicks(1000, 5);
    delayTicks(5);
}

void onFatalSignal(int number, const void* faultAddress) {
    // First, and with async-signal-safe calls only: the drop file the BBS
    // takes the caller back with, when the sysop's shell deleted it. What
    // follows may hang on a lock the crashed code held (the time limit then
    // ends the process).
    writeExitInfoAfterCrash();
    ProgramEnd end{number, true, imageOffset(faultAddress)};
    runExitProcedures(end);
    // What is queued for the caller goes out, and an inherited tty gets its
    // own mode back.
    fossilCloseLine();
}

}  // namespace

void installDoorExitProc() {
    // Installed once: keeping itself as the one to hand on to would run it
    // for ever.
    if (currentExitProcedure() == &doorExitProc) return;
    gPrevious = installExitProcedure(&doorExitProc);
}

void doorExitProc(const ProgramEnd& end) {
    installExitProcedure(gPrevious);
    // After the sysop's shell every end writes the drop file back, a
    // run-time error's too. Its write failing is run-time error 101: that
    // becomes the end of a normal end, while a run-time error keeps its own
    // number. Either way the node is freed and the error reported.
    ProgramEnd outcome = end;
    try {
        writeExitInfoIfGone();
    } catch (const ProgramEnd& failed) {
        if (!end.runtimeError) outcome = failed;
    }
    freeTheNode();
    if (!outcome.runtimeError) return;
    showReport(outcome);
    appendEntry(outcome);
    errorSound();
    // The failed write is how the program ended: its exit code, its line in
    // the log (the exit procedures after this one get it).
    if (!end.runtimeError) throw outcome;
}

std::string_view runErrorText(std::uint8_t number) {
    for (const ErrorText& e : kErrorTexts)
        if (e.number == number) return e.text;
    return "Unknown Error";
}

Text runErrorLine(const ProgramEnd& end) {
    // Only the text lookup uses the low 8 bits; the brackets show the whole code. Exit code 457
    // gives 457 - 256 = 201, so the line reads "Range check error (457)".
    const auto number = static_cast<std::uint8_t>(end.exitCode & 0xFF);
    Text line("ERROR: ");
    line.append(runErrorText(number))
        .append(" (")
        .append(longToText(end.exitCode).view())
        .append(") at ")
        .append(wordToHex(static_cast<std::uint16_t>(end.errorAddress >> 16)).view())
        .append(":")
        .append(wordToHex(static_cast<std::uint16_t>(end.errorAddress & 0xFFFF)).view())
        .append(".");
    return line;
}

// All four lines share one Text, so a long program path leaves less room for the error line and
// the dashes after it.
Text errorReportEntry(const ProgramEnd& end) {
    Text entry(dayMonthYearText(todayText().view()));
    entry.append(" ").append(nowText().view()).append("\r\n");
    entry.append("Program ").append(platform::programPath()).append("\r\n");
    entry.append(runErrorLine(end).view()).append("\r\n");
    entry.append(repeatChar('-', 50).view()).append("\r\n");
    return entry;
}

// The handler runs whatever exit procedures are installed when the signal comes, so a report needs
// installDoorExitProc to have run as well.
void installFatalSignalReport() { platform::installSignalHandlers(&onFatalSignal); }

}  // namespace marq
