#include "door/bbs/node_presence.h"

#include <string>

#include "door/bbs/drop_files.h"
#include "door/runtime/door_state.h"
#include "records/exit_info.h"
#include "records/user_record.h"
#include "records/useron_record.h"
#include "support/erase_file.h"
#include "support/file_access.h"
#include "support/program_end.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

constexpr int kRemoveAttempts = 20;
constexpr std::size_t kUserDoesLength = 70;

std::string nodeText() { return std::string(wordToText(doorState().nodeNumber).view()); }

UseronRecord useronRecordFor(std::string_view activity) {
    const DoorState& st = doorState();
    UseronRecord r;
    if (activity.empty()) return r;
    const UserRecord& u = st.callerRecord;
    r.setText<35>(UseronRecord::kName, u.name().view());
    r.setText<35>(UseronRecord::kHandle, u.handle().view());
    r.setU8(UseronRecord::kNode, st.nodeNumber);
    r.setU16(UseronRecord::kSpeed, st.connectSpeed);
    r.setText<25>(UseronRecord::kLocation, u.location().view());
    r.setU8(UseronRecord::kStatus, 255);
    std::uint8_t attributes = 0;
    if (testBit(u.data() + UserRecord::kAttributes2, UserRecord::kAttr2Hidden)) attributes |= 0x01;
    if (st.exitInfo.u8(ExitInfo::kWantsChat) != 0) attributes |= 0x02;
    r.setU8(UseronRecord::kAttributes, attributes);
    r.setText<10>(UseronRecord::kActivity, activity);
    // The field is a word: a caller with more calls shows the most it holds.
    std::int32_t calls = u.callCount();
    r.setU16(UseronRecord::kCallCount, static_cast<std::uint16_t>(calls < 0 ? 0 : calls > 65535 ? 65535 : calls));
    return r;
}

}  // namespace

std::string userDoesPath() { return doorState().semaphorePath + ("USERDOES." + nodeText()); }

std::string exitSemaphorePattern() { return doorState().semaphorePath + ("RAXIT" + nodeText() + ".*"); }

void writeUseron(std::string_view activity) {
    const DoorState& st = doorState();
    if (st.localMode) return;
    UseronRecord record = useronRecordFor(activity);
    DosFile file;
    if (!openFile(file, st.raPath + "USERON.BBS", UseronRecord::size, OpenMode::ExistingOrCreate)) return;
    const std::uint32_t index = st.nodeNumber > 0 ? st.nodeNumber - 1u : 0u;
    // The records of the nodes before this one that the file does not hold
    // yet come into being as zero bytes, a free node each: a write behind
    // the end of a file fills the gap with zeros. No zero record is written
    // here, so a node that starts at the same moment and writes its record
    // into that gap never has it overwritten.
    file.seek(index);
    file.write(record.data());
    file.close();
}

void writeUserDoes(std::string_view text) {
    const DoorState& st = doorState();
    if (st.localMode) return;
    DosFile file;
    // What the node does now: after a power cut it does nothing, so the
    // file's name need not outlive one.
    if (const int error = file.open(userDoesPath(), 1, OpenMode::ExistingOrCreate, NewName::MayBeLost)) {
        reportIoError(file.path().view(), error, 0);
        return;
    }
    std::string line(text.substr(0, kUserDoesLength));
    line += "\r\n";
    line.resize(std::min(line.size(), kUserDoesLength));
    file.seek(0);
    file.blockWrite(line.data(), static_cast<std::uint32_t>(line.size()));
    file.truncate();
    file.close();
}

void removeUserDoes() {
    const std::string path = userDoesPath();
    if (!fileExists(path)) return;
    for (int attempt = 1; attempt <= kRemoveAttempts; ++attempt) {
        if (eraseFile(path) == 0) return;
        if (attempt < kRemoveAttempts) delayTicks(1);
    }
}

void checkExitSemaphore() {
    const DoorState& st = doorState();
    if (st.localMode) return;
    if (!fileExists(exitSemaphorePattern())) return;
    writeDropFiles();
    endProgram(0, "exit semaphore");
}

}  // namespace marq
