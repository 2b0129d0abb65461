/*
 * Repairs a damaged store in one open, so that the check, the repairs and the cutting of the
 * files' ends all happen under the same lock. The check's findings give the keys to repair, each
 * key's record is loaded and repaired, and what was done comes back as lines of text. An empty
 * list means that nothing needed doing; no list at all means that the store could not be opened.
 */
#include "tagtool/store_repair.h"

#include <map>
#include <set>

#include "app/user_tag_store.h"
#include "tagtool/store_access.h"
#include "tagtool/store_walk.h"
#include "tagtool/text_form.h"

namespace marq::tags {

namespace {

std::string userOf(std::uint32_t key, const UserNames& names) {
    std::string s = keyForm(key);
    if (const auto u = names.byKey(key)) s += ", " + glyphForm(u->name);
    return s;
}

std::string bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::optional<std::vector<std::string>> repairStore(std::string_view directory, const UserNames& names,
                                                    int* lockResult) {
    UserTagStore store(directory, false);
    if (!store.open()) {
        if (lockResult != nullptr) *lockResult = store.lockResult();
        return std::nullopt;
    }
    // Judged on the files as they are under this lock.
    const CheckReport report = checkStore(store.readFileBytes());
    std::set<std::uint32_t> keys;
    // A set, so a key with several damaged entries is repaired once. Findings with a negative
    // entry belong to no entry and give no key to load.
    for (const Finding& f : report.damage)
        if (f.entry >= 0) keys.insert(f.key);
    // In the order of the entries.
    std::map<std::int64_t, std::string> byEntry;
    for (const std::uint32_t key : keys) {
        // The load goes by name, and a damaged record's user may be missing from the user names,
        // so a name is made from the key.
        store.load(nameOfKey(key), 0);
        const UserTagStore::Repair r = store.repair();
        for (const std::int32_t entry : r.givenUp)
            byEntry[entry] = "entry " + std::to_string(entry) + " (" + userOf(key, names) +
                             "): given up, as an abandoned entry (the door never read it)";
        if (r.rewritten)
            byEntry[store.entryNumber()] = "entry " + std::to_string(store.entryNumber()) + " (" +
                                           userOf(key, names) +
                                           "): the record written again with the items that can be read; the " +
                                           bytes(r.droppedBytes) + " behind them dropped";
    }
    std::vector<std::string> done;
    for (auto& [entry, line] : byEntry) done.push_back(std::move(line));
    const UserTagStore::TailsCut cut = store.cutTails();
    if (cut.indexBytes != 0)
        done.push_back("vxm_idx.bbs: the " + bytes(cut.indexBytes) + " of a part entry at its end cut off");
    if (cut.dataBytes != 0)
        done.push_back("vxm_usr.bbs: the " + bytes(cut.dataBytes) +
                       " behind its last whole slot cut off (no entry points into them)");
    store.close();
    return done;
}

}  // namespace marq::tags
