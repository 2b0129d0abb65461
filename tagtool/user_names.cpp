#include "tagtool/user_names.h"

#include <algorithm>
#include <cstring>

#include "support/dos_file.h"
#include "support/io_error_report.h"
#include "support/name_crc.h"
#include "support/text_routines.h"
#include "records/user_record.h"

namespace marq::tags {

namespace {
constexpr std::size_t kNameKeyLength = 35;
// 1 MB a read: a USERS.BBS of a million users takes about a thousand.
constexpr std::uint32_t kRecordsPerRead = 1024;

std::string_view first35(std::string_view name) { return name.substr(0, std::min(name.size(), kNameKeyLength)); }
}  // namespace

std::uint32_t storeKey(std::string_view name) { return nameCrc(first35(name)); }

std::string UserNames::read(std::string_view usersPath) {
    *this = UserNames();
    DosFile file;
    if (const int error = file.open(usersPath, UserRecord::size, OpenMode::ReadOnly); error != 0)
        return std::string(usersPath) + ": " + ioErrorWords(error);
    users_.reserve(file.size());
    std::vector<std::uint8_t> block(UserRecord::size * kRecordsPerRead);
    // Only the two fields read here are copied into the record: the name
    // and the first attribute byte.
    constexpr std::size_t kNameField = decltype(UserRecord().name())::capacity + 1;
    UserRecord r;
    for (;;) {
        const std::uint32_t got = file.blockRead(block.data(), kRecordsPerRead);
        for (std::uint32_t i = 0; i < got; ++i) {
            const std::uint8_t* record = block.data() + std::size_t{i} * UserRecord::size;
            std::memcpy(r.data() + UserRecord::kName, record + UserRecord::kName, kNameField);
            r.data()[UserRecord::kAttributes1] = record[UserRecord::kAttributes1];
            if (r.name().empty()) continue;
            add(r.name().view(), r.attribute1(UserRecord::kAttr1Deleted));
        }
        if (got < kRecordsPerRead) break;
    }
    file.host().close();
    return {};
}

void UserNames::add(std::string_view name, bool deleted) {
    const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
    users_.push_back(User{static_cast<std::uint32_t>(names_.size()), length, deleted, storeKey(name)});
    names_.append(name.substr(0, length));
    indexed_ = false;
}

UserName UserNames::at(std::uint32_t i) const {
    const User& u = users_[i];
    return UserName{std::string_view(names_).substr(u.nameAt, u.nameLength), u.key, u.deleted};
}

void UserNames::index() const {
    if (indexed_) return;
    byKey_ = KeyTable(users_.size());
    sameKey_.assign(users_.size(), kNone);
    // Each key's users in the order of the file: the first in the table,
    // each of them pointing at the next; lastOfKey for the first of a key.
    std::vector<std::uint32_t> lastOfKey(users_.size());
    for (std::uint32_t i = 0; i < users_.size(); ++i) {
        const std::uint32_t first = byKey_.insert(users_[i].key, i);
        lastOfKey[i] = i;
        if (first == i) continue;
        sameKey_[lastOfKey[first]] = i;
        lastOfKey[first] = i;
    }
    indexed_ = true;
}

std::optional<UserName> UserNames::byName(std::string_view name) const {
    index();
    // Names that match have the same key; a key may have other names too.
    const std::uint32_t first = byKey_.find(storeKey(name));
    if (first == kNone) return std::nullopt;
    const auto wanted = upperText(first35(name));
    for (std::uint32_t i = first; i != kNone; i = sameKey_[i])
        if (upperText(first35(at(i).name)) == wanted) return at(i);
    return std::nullopt;
}

std::optional<UserName> UserNames::byKey(std::uint32_t key) const {
    index();
    const std::uint32_t first = byKey_.find(key);
    if (first == kNone) return std::nullopt;
    for (std::uint32_t i = first; i != kNone; i = sameKey_[i])
        if (!users_[i].deleted) return at(i);
    return at(first);
}

std::vector<std::optional<UserName>> UserNames::byKeys(const std::vector<std::uint32_t>& keys) const {
    std::vector<std::uint64_t> users(users_.size()), wanted(keys.size());
    for (std::uint32_t i = 0; i < users_.size(); ++i) users[i] = keyPair(users_[i].key, i);
    for (std::uint32_t i = 0; i < keys.size(); ++i) wanted[i] = keyPair(keys[i], i);
    // Sorted by key; the users of one key stay in the order of the file.
    sortByKey(users);
    sortByKey(wanted);
    std::vector<std::optional<UserName>> found(keys.size());
    std::size_t u = 0;
    for (std::size_t w = 0; w < wanted.size();) {
        const std::uint32_t key = keyOf(wanted[w]);
        while (u < users.size() && keyOf(users[u]) < key) ++u;
        // The first not deleted, else the first.
        std::uint32_t chosen = kNone;
        for (std::size_t v = u; v < users.size() && keyOf(users[v]) == key; ++v) {
            if (chosen == kNone) chosen = numberOf(users[v]);
            if (!users_[numberOf(users[v])].deleted) {
                chosen = numberOf(users[v]);
                break;
            }
        }
        const std::optional<UserName> name = chosen == kNone ? std::nullopt : std::optional<UserName>(at(chosen));
        for (; w < wanted.size() && keyOf(wanted[w]) == key; ++w) found[numberOf(wanted[w])] = name;
    }
    return found;
}

}  // namespace marq::tags
