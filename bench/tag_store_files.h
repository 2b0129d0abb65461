// A tag store of n users written straight to its two files, as saves leave
// it: each user "User <i>" with a tag line in a slot of its own. The data
// file is written in pieces: with a million users it holds about 120 MB.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/user_tag_store.h"
#include "bench_files.h"
#include "support/name_crc.h"

namespace marq::bench {

inline std::string tagStoreUser(std::size_t i) { return "User " + std::to_string(i); }

// directory ends in "/". names(i) gives user i's name (tagStoreUser by
// default).
template <typename Names>
void writeTagStore(const std::string& directory, std::size_t n, Names names) {
    std::string idx(n * 10, '\0'), piece;
    const std::string dataPath = directory + "vxm_usr.bbs";
    int fd = ::open(dataPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + dataPath);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t key = nameCrc(names(i));
        std::string line = "@X0ETag line of user number " + std::to_string(i);
        std::string slot(16 + 6 + line.size() + 64, '\0');
        slot.replace(0, 4, "VXM!");
        putU16(slot, 4, static_cast<std::uint16_t>(6 + line.size()));
        putU16(slot, 6, 64);
        putU32(slot, 8, key);
        putU32(slot, 16, UserTagStore::kTagLineItem);
        putU16(slot, 20, static_cast<std::uint16_t>(line.size()));
        slot.replace(22, line.size(), line);
        putU32(idx, i * 10, key);
        putU32(idx, i * 10 + 4, offset);
        putU16(idx, i * 10 + 8, static_cast<std::uint16_t>(6 + line.size()));
        offset += static_cast<std::uint32_t>(slot.size());
        piece += slot;
        if (piece.size() >= (1u << 20) || i + 1 == n) {
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                throw std::runtime_error("cannot write " + dataPath);
            piece.clear();
        }
    }
    ::close(fd);
    writeWholeFile(directory + "vxm_idx.bbs", idx);
}

inline void writeTagStore(const std::string& directory, std::size_t n) { writeTagStore(directory, n, tagStoreUser); }

}  // namespace marq::bench
