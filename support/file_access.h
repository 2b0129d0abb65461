// Opening, testing, reading and locking the BBS's files.
//
// Several nodes of the BBS use the same files at once: every file is opened,
// used and closed within one step, with deny-none sharing, and mutual
// exclusion where it matters is a lock of the whole file (start 0, length
// FFFFFFFFh) held for a scope by a RegionLock (support/region_lock.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/byte_image.h"
#include "support/dos_file.h"
#include "support/io_error_report.h"

namespace marq {

// Opens file on the path (its first 79 characters) with a record size; true
// when it is open. A failure is reported (reportIoError, stop code 0) and
// gives false; there is no retry, and the caller decides what it means.
// error, when given, receives the DOS error code (0 when it is open).
bool openFile(DosFile& file, std::string_view path, std::uint32_t recordSize, OpenMode mode, int* error = nullptr);

// True when a DOS find-first of the path finds an entry: DOS wildcards ("*",
// "?") in the last component, matched without regard to case, directories
// included.
bool fileExists(std::string_view path);

// Reads record number recordNumber (counted from 0) of the file into the
// buffer; true when it was read. Otherwise the buffer holds recordSize zero
// bytes and the result is false: a failed open is reported by openFile, a
// failed read (the file ends before the record does) as error 100.
bool readRecord(std::string_view path, void* buffer, std::uint32_t recordSize, std::uint16_t recordNumber);
bool readFirstRecord(std::string_view path, void* buffer, std::uint32_t recordSize);
// readRecord without a report: 0, the open's DOS error code, or 100 when
// the file ends before the record does; the buffer as readRecord leaves it.
int tryReadRecord(std::string_view path, void* buffer, std::uint32_t recordSize, std::uint16_t recordNumber);
template <std::size_t N>
int tryReadRecord(std::string_view path, ByteImage<N>& record, std::uint16_t recordNumber = 0) {
    return tryReadRecord(path, record.data(), N, recordNumber);
}
template <std::size_t N>
bool readRecord(std::string_view path, ByteImage<N>& record, std::uint16_t recordNumber) {
    return readRecord(path, record.data(), N, recordNumber);
}
template <std::size_t N>
bool readFirstRecord(std::string_view path, ByteImage<N>& record) {
    return readRecord(path, record.data(), N, 0);
}

enum LockFunction : int { kLock = 0, kUnlock = 1 };

// Locks (function 0) or unlocks (1) a byte range of an open file against
// every other open of it, in this process or another: 0 done, 33 the range
// is locked elsewhere, 1 no locking on this file system (or an unknown
// function), 6 the file is not open, or another DOS error. Nothing is
// reported.
int lockRegion(DosFile& file, std::uint32_t start, std::uint32_t length, int function);

// lockRegion for a lock (function kLock) that, while another open holds
// the range, waits for it up to waitMs, counted from this call: 0 as soon
// as the holder lets go, 33 when it still holds it then. The wait blocks
// until the lock is free (platform/lock_wait.h; on a test's clock, one try
// a tick), after the caller's queued bytes went out, as before every wait.
// Any other result (1: no locks on this file system, 6: the file is not
// open) comes from the first attempt, without a wait.
int lockRegionWaiting(DosFile& file, std::uint32_t start, std::uint32_t length, int waitMs);

// The shared files' lock: a lock waits up to kTagStoreWaitMs (9.5 s) for a
// lock held elsewhere (lockRegionWaiting), an unlock is one call. Result 1
// (no locking) counts as success and gives 0; otherwise 0, or the result
// (33 for a lock held elsewhere through the whole wait).
int lockRegionRetry(DosFile& file, std::uint32_t start, std::uint32_t length, int function);

}  // namespace marq
