#include "support/dos_file.h"

#include "platform/directory_cache.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "support/program_end.h"

namespace marq {

namespace {
using platform::kDosFileNotFound;
using platform::kDosFileNotOpen;
using platform::kDosReadError;
using platform::kDosWriteError;
}  // namespace

void DosFile::requireOpen() {
    if (!host_.isOpen()) runtimeError(kDosFileNotOpen);
}

int DosFile::open(std::string_view dosPath, std::uint32_t recordSize, OpenMode mode, NewName newName) {
    host_.close();
    path_ = DosPathText(dosPath);
    recordSize_ = recordSize == 0 ? 1 : recordSize;

    // A name made here is made durable at once: what is written into the
    // file and made durable later must not be lost with its name.
    auto nameMade = [newName](int result, const std::string& hostPath) {
        if (result == 0 && newName == NewName::Durable)
            (void)platform::fileSystem().syncDirectory(platform::hostDirectoryOf(hostPath));
        return result;
    };
    auto create = [this, &nameMade]() {
        platform::HostPath p = platform::hostPathForCreate(path_.view());
        return p.ok() ? nameMade(host_.create(p.path), p.path) : p.dosError;
    };
    if (mode == OpenMode::Create) return create();

    const auto access =
        mode == OpenMode::ReadOnly ? platform::HostFile::Access::ReadOnly : platform::HostFile::Access::ReadWrite;
    // The path as written first, in one call: when it opens, it is the
    // file a lookup would have found (platform/dos_path.h).
    platform::WrittenPath written = platform::WrittenPath::Untested;
    if (const std::string tried = platform::hostPathAsWritten(path_.view()); !tried.empty()) {
        const int asWritten = host_.openExisting(tried, access);
        if (asWritten == 0) {
            platform::noteOpenedAsWritten(path_.view());
            return 0;
        }
        // Anything but "not there" is the error of the file the name names.
        if (asWritten != kDosFileNotFound && asWritten != platform::kDosPathNotFound) return asWritten;
        written = platform::WrittenPath::Missing;
    }
    platform::HostPath p = platform::hostPathOf(path_.view(), written);
    int result = p.ok() ? host_.openExisting(p.path, access) : p.dosError;
    // The lookup may have taken the name from what this stretch of work
    // learnt of the directory, and another node may have removed or renamed
    // it since: the name is looked up once more, from the directory as it
    // is now.
    if (p.ok() && (result == kDosFileNotFound || result == platform::kDosPathNotFound)) {
        platform::forgetDirectories();
        p = platform::hostPathOf(path_.view());
        result = p.ok() ? host_.openExisting(p.path, access) : p.dosError;
    }
    // "Not found" from the lookup (which read the directory to say so: its
    // path is the name as written), or from the open when another node
    // removed the file in between. Another node may create the file in the
    // same moment and write to it at once: the create must not empty a file
    // that is there by now.
    if (result == kDosFileNotFound && mode == OpenMode::ExistingOrCreate) {
        platform::HostPath c = p.ok() ? platform::hostPathForCreate(path_.view()) : platform::HostPath{p.path, 0};
        result = c.ok() ? nameMade(host_.openOrCreate(c.path), c.path) : c.dosError;
    }
    return result;
}

// Reading at the end of the file is an error too, so loops test atEnd first.
void DosFile::read(void* record) {
    if (blockRead(record, 1) != 1) runtimeError(kDosReadError);
}

void DosFile::write(const void* record) { blockWrite(record, 1); }

std::uint32_t DosFile::blockRead(void* records, std::uint32_t count) {
    requireOpen();
    std::size_t want = static_cast<std::size_t>(count) * recordSize_;
    long long got = host_.read(records, want);
    if (got < 0) runtimeError(kDosReadError);
    auto whole = static_cast<std::uint32_t>(static_cast<unsigned long long>(got) / recordSize_);
    // Steps back over a part record so that the position stays on a record boundary. With 168-byte
    // records, 400 bytes read are 2 whole records and 64 bytes over; the seek goes back by 64.
    if (static_cast<unsigned long long>(got) % recordSize_ != 0) {
        long long at = host_.position();
        if (at < 0 || !host_.seek(static_cast<std::uint64_t>(at) - static_cast<std::uint64_t>(got) % recordSize_))
            runtimeError(kDosReadError);
    }
    return whole;
}

void DosFile::blockWrite(const void* records, std::uint32_t count) {
    requireOpen();
    std::size_t n = static_cast<std::size_t>(count) * recordSize_;
    // A short write counts as a failure just like an error result, since part of a record would be
    // left in the file.
    if (host_.write(records, n) != static_cast<long long>(n)) runtimeError(kDosWriteError);
}

void DosFile::makeDurable() {
    requireOpen();
    if (!host_.makeDurable()) runtimeError(kDosWriteError);
}

void DosFile::seek(std::uint32_t record) {
    requireOpen();
    if (!host_.seek(static_cast<std::uint64_t>(record) * recordSize_)) runtimeError(kDosReadError);
}

std::uint32_t DosFile::position() {
    requireOpen();
    long long at = host_.position();
    if (at < 0) runtimeError(kDosReadError);
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(at) / recordSize_);
}

std::uint32_t DosFile::size() {
    requireOpen();
    long long bytes = host_.size();
    if (bytes < 0) runtimeError(kDosReadError);
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(bytes) / recordSize_);
}

// Both sides round down to whole records: a 400-byte file of 168-byte records is at its end from
// record 2 on, whatever trails behind.
bool DosFile::atEnd() { return position() >= size(); }

void DosFile::truncate() {
    requireOpen();
    long long at = host_.position();
    if (at < 0 || !host_.truncate(static_cast<std::uint64_t>(at))) runtimeError(kDosWriteError);
}

// A short read may leave part of the record in the buffer and, unlike blockRead, does not move the
// position back.
int DosFile::tryReadRecord(std::uint32_t record, void* buffer) {
    if (!host_.seek(static_cast<std::uint64_t>(record) * recordSize_)) return kDosReadError;
    long long got = host_.read(buffer, recordSize_);
    return got == static_cast<long long>(recordSize_) ? 0 : kDosReadError;
}

std::size_t DosFile::readAvailable(void* buffer, std::size_t n) {
    long long got = host_.read(buffer, n);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void DosFile::close() {
    // Must be taken before the close, which ends the open state it asks about. A failed close
    // matters only where data could have been written.
    bool wasWritable = host_.isOpen() && !host_.readOnly();
    if (!host_.close() && wasWritable) runtimeError(kDosWriteError);
}

}  // namespace marq
