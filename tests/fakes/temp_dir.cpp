#include "fakes/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/directory_cache.h"

namespace marq::testing {

namespace fs = std::filesystem;

// A new tree, or one that is gone: what a stretch of work remembered of
// directories (the program forgets it at every wait) must not carry over
// from one case to the next, which may stand in the same working directory.
TempDir::TempDir() {
    platform::forgetDirectories();
    std::string pattern = (fs::temp_directory_path() / "marq-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    platform::forgetDirectories();
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::at(std::string_view relative) const { return path_ + "/" + std::string(relative); }

void TempDir::write(std::string_view relative, std::string_view bytes) const {
    fs::path p = at(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::makeDir(std::string_view relative) const { fs::create_directories(at(relative)); }

std::string TempDir::read(std::string_view relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(std::string_view relative) const { return fs::exists(at(relative)); }

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        hadOld_ = true;
        // Copied before the variable changes, since setenv may invalidate getenv's pointer.
        old_ = old;
    }
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace marq::testing
