// The names of USERS.BBS, as the tag tool matches them: the store knows a
// user only by the checksum of the name's first 35 characters, so a name
// is found as the door finds its caller's line, without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marq::tags {

struct UserName {
    std::string name;  // code page 437, as in the record
    std::uint32_t key = 0;
    bool deleted = false;
};

class UserNames {
public:
    // Reads every record of the file (a DOS path); records with an empty
    // name are left out. An error ("USERS.BBS not found" and the like,
    // naming the file) when it cannot be read.
    std::string read(std::string_view usersPath);
    // For the tests.
    void add(std::string_view name, bool deleted = false);

    // The first user whose name's first 35 characters match the first 35
    // of name without regard to case; null when there is none.
    const UserName* byName(std::string_view name) const;
    // The user whose name has the key: the first one not deleted, else the
    // first; null when none has it.
    const UserName* byKey(std::uint32_t key) const;
    bool empty() const { return users_.empty(); }

private:
    std::vector<UserName> users_;
};

// The key of a user's record in the store: the name checksum of the first
// 35 characters, as the door keys its caller.
std::uint32_t storeKey(std::string_view name);

// Text for a DOS error code of an open, for the tool's messages.
std::string dosErrorText(int code);

}  // namespace marq::tags
