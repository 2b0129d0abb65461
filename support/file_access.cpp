#include "support/file_access.h"

#include <cstring>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/services.h"
#include "support/shared_locks.h"
#include "support/timing.h"

namespace marq {

bool openFile(DosFile& file, std::string_view path, std::uint32_t recordSize, OpenMode mode, int* error) {
    // DOS needs the default sharing mode set around the open and put back
    // afterwards; a Linux open takes its access in the call, so nothing
    // process-wide changes.
    int result = file.open(path, recordSize, mode);
    if (error != nullptr) *error = result;
    if (result == 0) return true;
    reportIoError(file.path().view(), result, 0);
    return false;
}

bool fileExists(std::string_view path) { return !platform::findEntries(path).empty(); }

int tryReadRecord(std::string_view path, void* buffer, std::uint32_t recordSize, std::uint16_t recordNumber) {
    DosFile file;
    int result = file.open(path, recordSize, OpenMode::ReadOnly);
    if (result == 0) {
        result = file.tryReadRecord(recordNumber, buffer);
        // Only read from: a failing close loses nothing.
        file.host().close();
    }
    if (result != 0) std::memset(buffer, 0, recordSize);
    return result;
}

bool readRecord(std::string_view path, void* buffer, std::uint32_t recordSize, std::uint16_t recordNumber) {
    const int result = tryReadRecord(path, buffer, recordSize, recordNumber);
    // The path as the open took it: its first 79 characters.
    if (result != 0) reportIoError(DosPathText(path).view(), result, 0);
    return result == 0;
}

bool readFirstRecord(std::string_view path, void* buffer, std::uint32_t recordSize) {
    return readRecord(path, buffer, recordSize, 0);
}

int lockRegion(DosFile& file, std::uint32_t start, std::uint32_t length, int function) {
    if (!file.isOpen()) return platform::kDosInvalidHandle;
    switch (function) {
        case kLock:
            return file.host().lock(start, length);
        case kUnlock:
            return file.host().unlock(start, length);
        default:
            return platform::kDosInvalidFunction;
    }
}

int lockRegionWaiting(DosFile& file, std::uint32_t start, std::uint32_t length, int waitMs) {
    const std::int64_t until = steadyMs() + waitMs;
    const int result = lockRegion(file, start, length, kLock);
    if (result != platform::kDosLockViolation || waitMs <= 0) return result;
    platform::flushBeforeWait();
    return file.host().waitForLock(start, length, installedClock(), until);
}

int lockRegionRetry(DosFile& file, std::uint32_t start, std::uint32_t length, int function) {
    const int result = function == kLock ? lockRegionWaiting(file, start, length, kTagStoreWaitMs)
                                         : lockRegion(file, start, length, function);
    return result == platform::kDosInvalidFunction ? 0 : result;
}

}  // namespace marq
