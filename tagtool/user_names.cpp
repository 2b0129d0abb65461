/*
 * Loads the users of USERS.BBS into a list in file order and searches it by name or by store key.
 * Both searches rest on the same cut to 35 characters, so a name and its key lead to the same
 * record of the store.
 */
#include "tagtool/user_names.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "support/dos_file.h"
#include "support/name_crc.h"
#include "support/text_routines.h"
#include "records/user_record.h"

namespace marq::tags {

namespace {
constexpr std::size_t kNameKeyLength = 35;
constexpr std::uint32_t kRecordsPerRead = 64;

std::string_view first35(std::string_view name) { return name.substr(0, std::min(name.size(), kNameKeyLength)); }
}  // namespace

std::uint32_t storeKey(std::string_view name) { return nameCrc(first35(name)); }

std::string dosErrorText(int code) {
    switch (code) {
        case platform::kDosFileNotFound: return "not found";
        case platform::kDosPathNotFound: return "directory not found";
        case platform::kDosTooManyOpenFiles: return "too many open files";
        case platform::kDosAccessDenied: return "access denied";
        default: return "DOS error " + std::to_string(code);
    }
}

std::string UserNames::read(std::string_view usersPath) {
    // Cleared before the open, so a failed read leaves an empty list and not the names of an
    // earlier file.
    users_.clear();
    DosFile file;
    if (const int error = file.open(usersPath, UserRecord::size, OpenMode::ReadOnly); error != 0)
        return std::string(usersPath) + ": " + dosErrorText(error);
    std::vector<std::uint8_t> block(UserRecord::size * kRecordsPerRead);
    for (;;) {
        const std::uint32_t got = file.blockRead(block.data(), kRecordsPerRead);
        for (std::uint32_t i = 0; i < got; ++i) {
            UserRecord r;
            std::memcpy(r.data(), block.data() + std::size_t{i} * UserRecord::size, UserRecord::size);
            if (r.name().empty()) continue;
            // Deleted users are kept with their flag, so that byKey can still name the owner of a
            // line.
            add(r.name().view(), r.attribute1(UserRecord::kAttr1Deleted));
        }
        // A short block marks the end: 130 records come as 64, 64 and 2. With exactly 128, a third
        // read returns none.
        if (got < kRecordsPerRead) break;
    }
    file.host().close();
    return {};
}

void UserNames::add(std::string_view name, bool deleted) {
    users_.push_back(UserName{std::string(name), storeKey(name), deleted});
}

// The deleted flag plays no part here, so a deleted user who comes first in the file wins over a
// later one of the same name.
const UserName* UserNames::byName(std::string_view name) const {
    const auto wanted = upperText(first35(name));
    for (const UserName& u : users_)
        if (upperText(first35(u.name)) == wanted) return &u;
    return nullptr;
}

const UserName* UserNames::byKey(std::uint32_t key) const {
    const UserName* found = nullptr;
    for (const UserName& u : users_) {
        if (u.key != key) continue;
        // A user not deleted ends the search at once; the first deleted one is only remembered in
        // case none follows.
        if (!u.deleted) return &u;
        if (found == nullptr) found = &u;
    }
    return found;
}

}  // namespace marq::tags
