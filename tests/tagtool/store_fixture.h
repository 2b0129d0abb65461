// A BBS's message-base directory for the tag tool's tests: USERS.BBS from
// field values, and the tag store's two files assembled from their byte
// offsets, written out here apart from the program's own record classes.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/user_tag_store.h"
#include "fakes/fake_platform.h"
#include "fakes/temp_dir.h"
#include "tagtool/commands.h"
#include "tools/bbs_builder.h"

namespace marq::tags::testing {

inline std::string u16le(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string u32le(std::uint32_t v) {
    return u16le(static_cast<std::uint16_t>(v)) + u16le(static_cast<std::uint16_t>(v >> 16));
}

// The store's files, entry by entry and slot by slot.
struct StoreImage {
    std::string index;
    std::string data;

    static std::string item(std::uint32_t id, const std::string& bytes) {
        return u32le(id) + u16le(static_cast<std::uint16_t>(bytes.size())) + bytes;
    }
    // A slot (16-byte header: "VXM!", payload length, spare, key, flags;
    // then the payload and the spare bytes); its offset.
    std::uint32_t slot(std::uint32_t key, const std::string& payload, std::uint32_t flags = 0,
                       std::uint16_t spare = 64) {
        const auto at = static_cast<std::uint32_t>(data.size());
        data += "VXM!" + u16le(static_cast<std::uint16_t>(payload.size())) + u16le(spare) + u32le(key) + u32le(flags);
        data += payload + std::string(spare, '\0');
        return at;
    }
    void entry(std::uint32_t key, std::uint32_t offset, std::uint16_t length = 0) {
        index += u32le(key) + u32le(offset) + u16le(length);
    }
    // A user's line as a fresh save lays it out: a slot and its entry.
    void line(std::uint32_t key, const std::string& line) {
        const std::string payload = item(10, line);
        entry(key, slot(key, payload), static_cast<std::uint16_t>(payload.size()));
    }
};

// Names with what a USERS.BBS may hold: code page 437 letters, quotes, a
// tab, control characters and an ESC sequence, a name that reads as a
// comment. Keys from the builder's own checksum (ASCII upper-casing; the
// code page 437 letters here are capitals already).
struct Users {
    static inline const std::string john = "John Smith";
    static inline const std::string jorg = "J\x99RG M\x9ALLER";  // JÖRG MÜLLER
    static inline const std::string quoted = "Jane \"JJ\" O'Roe";
    static inline const std::string tabbed = "Tab\tName";
    static inline const std::string control = "Bell\x07 \x1b[2J Esc";
    static inline const std::string hashed = "# Hash";
    static inline const std::string noLine = "Nobody Tagged";
    static inline const std::string gone = "Gone User";  // deleted record
};

class TagToolTest : public ::testing::Test {
protected:
    std::string dir() const { return tmp_.path() + "/"; }
    ToolContext ctx() const { return ToolContext{dir()}; }

    void writeUsers(std::vector<std::string> names) {
        std::vector<tools::UserFields> users;
        for (const std::string& n : names) {
            tools::UserFields u;
            u.name = n;
            if (n == Users::gone) u.attributes1 = 0x09;
            users.push_back(u);
        }
        tools::writeFile(tmp_.at("USERS.BBS"), tools::usersBbs(users).data());
    }
    void writeStore(const StoreImage& s) {
        tmp_.write("vxm_idx.bbs", s.index);
        tmp_.write("vxm_usr.bbs", s.data);
    }
    std::string index() const { return tmp_.read("vxm_idx.bbs"); }
    std::string data() const { return tmp_.read("vxm_usr.bbs"); }

    // The line the door finds for a name, through the store class.
    std::string doorLine(const std::string& name) {
        UserTagStore store(dir(), false);
        EXPECT_TRUE(store.open());
        store.load(name, 0);
        store.close();
        return std::string(store.getText(UserTagStore::kTagLineItem).view());
    }

    struct Run {
        int code;
        std::string out;
        std::string err;
    };
    Run run(int (*command)(const ToolContext&, const CommandLine&, Io&), std::vector<std::string> words,
            std::set<std::string> options = {}, bool colour = false) {
        std::ostringstream out, err;
        Io io{out, err, colour, nullptr};
        const int code = command(ctx(), CommandLine{std::move(words), std::move(options)}, io);
        return {code, out.str(), err.str()};
    }

    marq::testing::FakePlatform fake_;
    marq::testing::TempDir tmp_;
};

}  // namespace marq::tags::testing
