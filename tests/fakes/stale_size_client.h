// A network file system's client, as the program meets it on a second
// machine: its cached size of a file is the one it saw a while ago, and only
// a size asked of the server is the file's own. Installed for the object's
// lifetime; the stale sizes are set per file (by its inode, so that every
// open of the file gets them).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "platform/shared_file.h"

namespace marq::testing {

class StaleSizeClient {
public:
    StaleSizeClient() : installed_(calls()) { table().clear(); }
    ~StaleSizeClient() { table().clear(); }
    StaleSizeClient(const StaleSizeClient&) = delete;
    StaleSizeClient& operator=(const StaleSizeClient&) = delete;

    // From now on a cached size of the file at hostPath is size.
    void cacheSize(const std::string& hostPath, long long size) {
        struct stat st {};
        if (::stat(hostPath.c_str(), &st) == 0) table()[st.st_ino] = size;
    }
    // The file's size as it is now goes into the cache.
    void cacheCurrentSize(const std::string& hostPath) {
        struct stat st {};
        if (::stat(hostPath.c_str(), &st) == 0) table()[st.st_ino] = st.st_size;
    }
    // How often a size was asked for from the cache.
    static int cachedAnswers() { return cachedCount(); }

private:
    static std::map<ino_t, long long>& table() {
        static std::map<ino_t, long long> t;
        return t;
    }
    static int& cachedCount() {
        static int n = 0;
        return n;
    }
    static platform::SharedFileCalls calls() {
        platform::SharedFileCalls c = platform::sharedFileCalls();
        c.size = [](int fd, bool fromServer) -> long long {
            struct stat st {};
            if (::fstat(fd, &st) != 0) return -1;
            if (fromServer) return st.st_size;
            ++cachedCount();
            auto it = table().find(st.st_ino);
            return it == table().end() ? st.st_size : it->second;
        };
        return c;
    }

    platform::ScopedSharedFileCalls installed_;
};

}  // namespace marq::testing
