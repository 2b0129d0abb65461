// The file areas as the tagging finds them: FILES.RA, the file database
// directory, and each area's FDBn.IDX, .HDR and .TXT, opened as the
// tagging opens them.
#include <map>
#include <string>

#include "app/check/check_parts.h"
#include "app/description_tagging.h"
#include "app/file_area.h"
#include "door/runtime/door_state.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "records/file_database.h"
#include "support/directory_path.h"
#include "support/dos_file.h"
#include "support/text_routines.h"

namespace marq::check {

namespace {

// Holds what the checks need of one FILES.RA record, copied out so that FILES.RA can be closed
// before any area's database is opened.
struct Area {
    std::uint16_t number = 0;
    std::string name;
    std::string directory;  // as stored
};

// The three directories of the database; false (reported) when one is
// missing, which leaves every upload untagged.
bool checkDatabaseDirectories(Report& r) {
    // Only the directory parts of area 1's three paths are looked at, so area 1 need not exist in
    // FILES.RA.
    const DatabasePaths paths = databasePaths(1);
    bool all = true;
    for (const std::string* file : {&paths.index, &paths.header, &paths.text}) {
        const std::string_view dir = platform::directoryPart(*file);
        if (const HostDirectory d = hostDirectory(dir); d.dosError != 0) {
            r.fault("file database", dosErrorText(dir, d.dosError) + ": no upload is tagged",
                    "set the file database directory in the BBS's configuration (CONFIG.RA), or create it");
            // The loop goes on after a missing directory, so one run of the check reports each of
            // the three that is absent.
            all = false;
        }
    }
    if (all) r.ok("file database", where(normalizePath(doorState().bbsConfig.text<60>(BbsConfig::kFileBasePath).view()).view()));
    return all;
}

// The errors are kept per file because checkArea treats three missing files differently from a
// single missing one.
struct OpenedDatabase {
    DosFile index, header, text;
    int indexError = 0, headerError = 0, textError = 0;
};

// As the tagging opens them: each file existing, for reading and writing.
void openDatabase(const DatabasePaths& paths, OpenedDatabase& db) {
    // The record sizes given here decide what size() counts later: entries for the index, headers
    // for the header file. The text file is opened in single bytes.
    db.indexError = db.index.open(paths.index, FileIndexEntry::size, OpenMode::Existing);
    db.headerError = db.header.open(paths.header, FileHeaderRecord::size, OpenMode::Existing);
    db.textError = db.text.open(paths.text, 1, OpenMode::Existing);
}

std::string fdbName(std::uint16_t area) { return "FDB" + std::to_string(area); }

// Reports one area and stops at the first finding that settles it: a directory already taken, no
// database yet, a file that will not open, or too few headers. A missing upload directory is only
// noted, and the database is still checked. The map must be the same one for all areas, passed in
// FILES.RA order, because the first area with a directory is the one named to the later ones.
void checkArea(Context& c, const Area& area, std::map<std::string, std::uint16_t>& directories) {
    Report& r = c.report;
    const std::string thing = "area " + std::to_string(area.number) + " (" + shown(area.name) + ")";
    // Upper-cased so that two spellings differing only in case, such as C:\Files and C:\FILES,
    // give the same key.
    const std::string compared(upperText(normalizePath(area.directory).view()).view());
    // emplace leaves an existing entry alone, so first->second is the earlier area. If areas 3 and
    // 7 share a directory, 3 is entered, and 7 is reported as tagged in area 3 and checked no
    // further.
    if (const auto [first, isNew] = directories.emplace(compared, area.number); !isNew) {
        r.note(thing, "has the directory of area " + std::to_string(first->second) + " (" + shown(area.directory) +
                          "): its uploads are tagged in area " + std::to_string(first->second),
               "give each area a directory of its own");
        return;
    }
    if (area.directory.empty())
        r.note(thing, "no directory: only an upload named without one is tagged there");
    else if (hostDirectory(area.directory).dosError != 0)
        r.note(thing, "its directory " + where(area.directory) + " is not there: no upload lands in it");

    const DatabasePaths paths = databasePaths(area.number);
    OpenedDatabase db;
    openDatabase(paths, db);
    const std::string fdb = fdbName(area.number);
    // Only when all three files are missing is the area taken as new. If just one is missing, the
    // loop below reports it as a fault.
    if (db.indexError == platform::kDosFileNotFound && db.headerError == platform::kDosFileNotFound &&
        db.textError == platform::kDosFileNotFound) {
        r.note(thing, "no file database yet (" + fdb + "): the BBS makes it with the area's first file");
        return;
    }
    // Only the first file that failed is reported, in the order index, header, text.
    for (const auto& [path, error] : {std::pair{&paths.index, db.indexError}, {&paths.header, db.headerError},
                                      {&paths.text, db.textError}}) {
        if (error == 0) continue;
        r.fault(thing, dosErrorText(*path, error) + ": its uploads are not tagged",
                error == platform::kDosAccessDenied ? accessFix("read and write", platform::hostPathOf(*path).path)
                                                    : "let the BBS rebuild the area's file database");
        return;
    }
    // Both counts have to be taken before the files are closed.
    const std::uint32_t entries = db.index.size();
    const std::uint32_t headers = db.header.size();
    db.index.host().close();
    db.header.host().close();
    db.text.host().close();
    // 120 entries with 118 headers is a fault; more headers than entries passes.
    if (headers < entries) {
        r.fault(thing, fdb + ".IDX has " + std::to_string(entries) + " entries, " + fdb + ".HDR " +
                           std::to_string(headers) + " headers: tagging a file behind the last header ends in "
                                                     "run-time error 100",
                "let the BBS rebuild the area's file database");
        return;
    }
    r.ok(thing, where(area.directory) + ": " + std::to_string(entries) + " files in " + fdb);
    // Reached only by areas that passed every test above. checkFileSystems later opens and locks
    // these files by host path.
    const platform::HostPath text = platform::hostPathOf(paths.text);
    if (text.ok()) c.lockedFiles.push_back(text.path);
}

}  // namespace

// Takes raPath and the BBS configuration from the door state, so both must be filled in before
// this is called.
void checkAreas(Context& c) {
    Report& r = c.report;
    const std::string path = doorState().raPath + "FILES.RA";
    DosFile file;
    if (const int e = file.open(path, FileAreaRecord::size, OpenMode::ReadOnly)) {
        r.fault("FILES.RA", dosErrorText(path, e) + ": no upload is tagged (\"FILES.RA not found\")",
                "the BBS keeps FILES.RA in its system directory: RA must name that directory");
        return;
    }
    std::vector<Area> areas;
    visitFileAreas(file, [&](std::uint16_t number, const FileAreaRecord& record) {
        areas.push_back({number, record.text<40>(FileAreaRecord::kName).str(), fileAreaDirectory(record).str()});
        return true;
    });
    file.host().close();
    if (areas.empty()) {
        r.fault("FILES.RA", "no areas: every upload is \"AREA not found!\"", "set up the file areas in the BBS");
        return;
    }
    r.ok("FILES.RA", where(path) + ", " + std::to_string(areas.size()) + " areas");
    // Without the database directories each area would fail for the same reason, so the areas are
    // not gone through.
    if (!checkDatabaseDirectories(r)) return;
    std::map<std::string, std::uint16_t> directories;
    for (const Area& area : areas) checkArea(c, area, directories);
}

}  // namespace marq::check
