// The lines of many users stored in one go (an import): each as set stores
// one, through the store's own load and save, but without reading the
// index once per user.
//
// The index is read once, into a table of the entries of each key; every
// load is told where the user's entries are, and the entries a save adds
// go into the table. The store is opened for many users at a time, and
// its lock is given up at least every two seconds for 0.6 s, so that the
// nodes that wait for it get it in between; on the next open the entries
// other nodes added meanwhile are read into the table.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tagtool/import_file.h"
#include "tagtool/store_access.h"

namespace marq::tags {

struct LinesStored {
    std::size_t stored = 0;  // the lines stored, from the first on
    // Stored: all of them; else why lines[stored] was not.
    WriteResult stopped = WriteResult::Stored;
    int lockResult = 0;  // for NotOpened, as in store_access.h
};

LinesStored storeLines(std::string_view directory, const std::vector<ImportLine>& lines);

}  // namespace marq::tags
