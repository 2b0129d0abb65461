// The names of USERS.BBS, as the tag tool matches them: the store knows a
// user only by the checksum of the name's first 35 characters, so a name
// is found as the door finds its caller's line, without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tagtool/key_table.h"

namespace marq::tags {

struct UserName {
    std::string_view name;  // code page 437, as in the record; valid as long as the UserNames
    std::uint32_t key = 0;
    bool deleted = false;
};

class UserNames {
public:
    // Reads every record of the file (a DOS path), once, in large blocks;
    // records with an empty name are left out. An error ("USERS.BBS not
    // found" and the like, naming the file) when it cannot be read.
    std::string read(std::string_view usersPath);
    // For the tests.
    void add(std::string_view name, bool deleted = false);

    // The first user whose name's first 35 characters match the first 35
    // of name without regard to case; nothing when there is none.
    std::optional<UserName> byName(std::string_view name) const;
    // The user whose name has the key: the first one not deleted, else the
    // first; nothing when none has it.
    std::optional<UserName> byKey(std::uint32_t key) const;
    // byKey of each key, for many keys at once (list and export name every
    // user of the store): the keys and the names are sorted and gone
    // through side by side, which costs about as much as reading them.
    std::vector<std::optional<UserName>> byKeys(const std::vector<std::uint32_t>& keys) const;
    bool empty() const { return users_.empty(); }

private:
    static constexpr std::uint32_t kNone = KeyTable::kNone;
    struct User {
        std::uint32_t nameAt;  // in names_
        std::uint8_t nameLength;
        bool deleted;
        std::uint32_t key;
    };
    UserName at(std::uint32_t i) const;
    // Builds the table below on the first lookup by one name or key.
    void index() const;

    // Every name one behind the other: a million users make a few
    // allocations, not a million.
    std::string names_;
    std::vector<User> users_;
    // So that finding one user costs the same with a million users as with
    // ten: each key to the place in users_ of its first user, and each user
    // to the next one with the same key (kNone for the last). A name is
    // found through its key, as matching names have the same one. Built
    // once, when first needed.
    mutable bool indexed_ = false;
    mutable KeyTable byKey_;
    mutable std::vector<std::uint32_t> sameKey_;
};

// The key of a user's record in the store: the name checksum of the first
// 35 characters, as the door keys its caller.
std::uint32_t storeKey(std::string_view name);

}  // namespace marq::tags
