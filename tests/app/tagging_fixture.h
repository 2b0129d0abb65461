// A sample BBS installation with native paths in a temporary directory, and
// the door state the tagging job reads (RA, the message base, CONFIG.RA and
// the caller), as the door's start-up would leave them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "door/run_reset.h"
#include "door/runtime/door_state.h"
#include "fakes/fake_platform.h"
#include "fakes/temp_dir.h"
#include "support/text_routines.h"
#include "tools/bbs_builder.h"

namespace marq::testing {

inline std::string bytesOf(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The DOS error text that reportIoError shows for a missing file.
inline std::string notFoundText(const std::string& path) {
    // A native path (these installations store host paths) is shown as
    // written; a DOS one upper-cased.
    const bool native = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
    std::string shown;
    for (char c : path) shown.push_back(native ? c : asciiUpper(c));
    return "! ERROR 002 : " + shown + " NOT FOUND\r\n";
}

class TaggingFixture : public ::testing::Test {
protected:
    explicit TaggingFixture(tools::SampleOptions options = defaultOptions()) : options_(std::move(options)) {
        resetRun();
        resetAppState();
        install();
    }
    ~TaggingFixture() override {
        resetRun();
        resetAppState();
    }

    static tools::SampleOptions defaultOptions() {
        tools::SampleOptions o;
        o.nativePaths = true;
        o.exitInfo.user.name = "John Smith";
        o.exitInfo.user.handle = "Smithy";
        return o;
    }

    // (Re)builds the installation with options_ and loads the door state.
    void install() {
        inst_ = tools::buildSampleInstallation(dir_.path(), options_);
        DoorState& s = doorState();
        s.raPath = inst_.raPath;
        s.msgBasePath = root() + "MSGBASE/";
        std::vector<std::uint8_t> config = tools::readFile(inst_.root / "RA/CONFIG.RA");
        std::memcpy(s.bbsConfig.data(), config.data(), s.bbsConfig.size);
        setCaller(options_.exitInfo.user);
    }

    void setCaller(const tools::UserFields& user) {
        tools::Bytes record = tools::userRecord(user);
        std::memcpy(doorState().callerRecord.data(), record.data().data(), doorState().callerRecord.size);
    }

    // The installation's root with a trailing "/".
    std::string root() const { return (inst_.root / "").string(); }
    std::string file(const std::string& relative) const { return bytesOf(tools::readFile(inst_.root / relative)); }
    void putFile(const std::string& relative, const std::string& bytes) const {
        tools::writeFile(inst_.root / relative, bytes);
    }
    void removeFile(const std::string& relative) const { std::filesystem::remove(inst_.root / relative); }

    // Writes area 1's database for these files.
    void writeArea1(const std::vector<tools::FileEntry>& files) const {
        tools::FileDatabase db = tools::fileDatabase(files);
        putFile("FDB/IDX/FDB1.IDX", bytesOf(db.idx.data()));
        putFile("FDB/HDR/FDB1.HDR", bytesOf(db.hdr.data()));
        putFile("FDB/TXT/FDB1.TXT", db.txt);
    }

    FakePlatform fake_;
    TempDir dir_;
    tools::SampleOptions options_;
    tools::SampleInstallation inst_;
};

}  // namespace marq::testing
