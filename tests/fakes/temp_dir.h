// A temporary directory for a test, removed with everything in it at the
// end, and helpers to put files into it and read them back as bytes.
#pragma once

#include <string>
#include <string_view>

namespace marq::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's host path, without a trailing "/".
    const std::string& path() const { return path_; }
    // path() + "/" + relative.
    std::string at(std::string_view relative) const;

    // Writes a file (creating the directories on the way) with these bytes.
    void write(std::string_view relative, std::string_view bytes) const;
    void makeDir(std::string_view relative) const;
    // The file's bytes; empty when it cannot be read.
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;

private:
    std::string path_;
};

// Sets (or, with a null value, removes) an environment variable for the
// lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace marq::testing
