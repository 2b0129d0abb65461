// A record file of the BBS, opened by its DOS path.
//
// A file is opened with a record size; reads, writes and seeks then count in
// records, as the BBS's record files (FILES.RA: 168 bytes, USERS.BBS: 1016)
// are laid out. A byte file has record size 1.
//
// Once a file is open, an I/O error ends the program with a run-time error:
// 100 (disk read error) for a read, a seek or a size that fails, and for a
// record the file ends in the middle of; 101 (disk write error) for a write
// or a truncation that fails, a full disk included; 103 (file not open) for
// record I/O on a file that is not open. Only the open answers
// with a DOS error code, for the caller to report (openFile does).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host_file.h"
#include "support/counted_string.h"

namespace marq {

// How a file is opened. Every open but Create is deny-none: all nodes of the
// BBS may have the file open at once.
enum class OpenMode : std::uint8_t {
    Existing = 0,          // an existing file, read/write
    Create = 1,            // created, or emptied when it exists, read/write
    ExistingOrCreate = 2,  // an existing file, created when it is missing
    ReadOnly = 3,          // an existing file, for reading
};

// A DOS path as the file routines use it: its first 79 characters.
using DosPathText = CountedString<79>;

// Whether a name an open makes must outlive a power cut. Durable for every
// file whose bytes matter after one; MayBeLost for a file that says what
// is true while the program runs (a node's presence file), which a power
// cut makes untrue anyway.
enum class NewName : std::uint8_t { Durable, MayBeLost };

class DosFile {
public:
    DosFile() = default;
    // Closes without a check: an early end (the program unwinding) must not
    // raise a second error. Close explicitly to have the close checked.
    ~DosFile() = default;
    DosFile(DosFile&&) noexcept = default;
    DosFile& operator=(DosFile&&) noexcept = default;

    // Opens the file of dosPath (its first 79 characters); 0 or the DOS
    // error code, nothing reported. Create takes the name as written when no
    // entry matches it; ExistingOrCreate creates on "file not found" (2)
    // only, not on a missing directory, and never empties a file that
    // another process created in the meantime. A name made by the open is
    // made durable in its directory (unless newName says it may be lost).
    // An open file is closed first.
    int open(std::string_view dosPath, std::uint32_t recordSize, OpenMode mode, NewName newName = NewName::Durable);

    bool isOpen() const { return host_.isOpen(); }
    const DosPathText& path() const { return path_; }
    std::uint32_t recordSize() const { return recordSize_; }

    // One record at the file position.
    void read(void* record);
    void write(const void* record);
    // Up to count records; the number of whole records read, fewer only at
    // the end of the file. A part record at the end is not counted, and the
    // position stays behind the last whole one.
    std::uint32_t blockRead(void* records, std::uint32_t count);
    void blockWrite(const void* records, std::uint32_t count);
    // Makes every write so far durable before anything is written that
    // points at it (platform/host_file.h); a disk that reports an error is
    // a write error (101).
    void makeDurable();

    void seek(std::uint32_t record);
    // Record number of the position.
    std::uint32_t position();
    // Whole records in the file.
    std::uint32_t size();
    // True when the position is at or behind the last whole record.
    bool atEnd();
    // Cuts the file at the position.
    void truncate();

    // Seeks to the record and reads it, without a run-time error: 0, or 100
    // when the read fails or the file ends first (the code a report shows).
    int tryReadRecord(std::uint32_t record, void* buffer);

    // Up to n bytes from the position, without a run-time error: a read
    // error counts as the end of the file. For texts that are only shown.
    std::size_t readAvailable(void* buffer, std::size_t n);

    // Closes the file; a failing close of a file open for writing is a
    // write error (101): written data may not have reached the disk.
    void close();

    // The host file, for region locks.
    platform::HostFile& host() { return host_; }

private:
    // Run-time error 103 (file not open) for record I/O on a closed file.
    void requireOpen();

    platform::HostFile host_;
    DosPathText path_;
    std::uint32_t recordSize_ = 1;
};

}  // namespace marq
