// What a run has learnt of the directories it matches DOS names in.
//
// Matching a name without regard to case (dos_path.h) means reading the
// directory where the name is not there in the case asked for, and a run
// looks up many names in a few directories: the BBS's system directory, the
// node's, the door's, the file database's. Without memory every lookup tests
// every directory on the way and reads some of them whole again; on a
// network file system each of those calls is a round trip to the server.
//
// The memory follows these rules, so that nodes sharing the tree (on this
// machine or on others) are never missed:
//
//  - Only what was found is remembered: a directory on a path's way, a name
//    a test found, a directory's listing.
//  - "Not there" is never taken from memory: before a lookup says a name is
//    missing, or hands out the name as written for a new file, the directory
//    is read again, unless this very lookup has just read it. A file another
//    node has just created or renamed into place, in whatever case, is seen.
//  - A remembered name is only taken where its use confirms it: the
//    directories on a path's way, and a file to be opened (an open that
//    finds the name gone forgets and looks it up again: DosFile::open). A
//    test of existence, a create and a removal ask the file system for the
//    name at that moment (one test where the name is there as written).
//  - Memory lasts only while the program works without waiting: every wait
//    (the key poll finding no key, a delay, a lock's pause, a child program)
//    forgets it all (platform::flushBeforeWait), so nothing is remembered
//    across the time in which other nodes and child programs act.
//  - The program's own changes are told: a file it creates is added to what
//    is known of its directory, a file it removes is taken out of it, and
//    every other directory is forgotten (the same directory may be known
//    under another spelling of its path).
//  - A lookup step (LookupStep, below) is the one exception to the second
//    rule: a few names looked up together, in one short step of work that
//    does not wait, are answered by one reading of their directory, "not
//    there" included. A listing read in the step is the directory as it was
//    at that moment, as true as a reading made a moment later for the next
//    name would be; a reading from before the step is read again.
//  - What a listing or a test told of an entry's kind, and the device an
//    open found a directory's regular files on, spare a later open of a
//    regular file there its fstat (knownRegularFile): the open itself
//    still confirms the name.
//
// Directories are known by the host path the lookup built ("" is the
// working directory, which the program never changes).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marq::platform {

// What an entry is as stat(2) sees it, links followed; Unknown until asked
// (a link, or a file system that does not say in its listings). Regular is
// a regular file, NotDirectory anything else that is no directory (or a
// file whose kind beyond that is not known).
enum class EntryKind : unsigned char { Unknown, Directory, NotDirectory, Regular };

struct ListedEntry {
    std::string name;
    EntryKind kind = EntryKind::Unknown;
};

// The entry of dir that a lookup of the name asked for found in this
// stretch of work (the same name, or another spelling of it), if any.
std::optional<ListedEntry> rememberedMatch(const std::string& dir, std::string_view asked);
// Remembers what a lookup of the name asked for found in dir.
void rememberMatch(const std::string& dir, std::string_view asked, const ListedEntry& entry);

// The listing of dir read in this stretch of work (in name order), or null.
const std::vector<ListedEntry>* rememberedListing(const std::string& dir);
// Reads dir afresh and remembers its listing (in name order). A directory
// that cannot be read gives null: dosError is set to 4 when descriptors ran
// out (a directory that cannot be listed for that is no empty one), left as
// it is otherwise.
const std::vector<ListedEntry>* readListing(const std::string& dir, int& dosError);

// What an open need not ask of the file system for the file at hostPath
// (its fstat: that it is no directory, whether it is regular, and its
// device, which tells how the file system's client caches): known when
// this stretch of work found the name as a regular file itself, not a link
// (in a listing, or by a test that does not follow links), in a directory
// whose device an open of another such file told. A regular file lies on
// its directory's device unless something is mounted on the file itself,
// which no BBS does; a link may point anywhere, so only a file found as
// regular tells its directory's device.
struct KnownFile {
    dev_t device = 0;
};
bool foundAsRegularFile(const std::string& hostPath);
std::optional<KnownFile> knownRegularFile(const std::string& hostPath);
// An open of hostPath, a file foundAsRegularFile, was told its device.
void noteDeviceOf(const std::string& hostPath, dev_t device);

// The program created (or opened with create) the file at hostPath.
void noteEntryCreated(const std::string& hostPath);
// The program removed the entry at hostPath.
void noteEntryRemoved(const std::string& hostPath);

// Forgets everything: at every wait, and when an open finds a remembered
// name gone.
void forgetDirectories();

// The names a step of work looks up in a few small directories of the BBS
// (its system files at the start, the node's presence files, the
// semaphores a housekeeping pass looks for) are answered by one reading of
// each directory while the step lasts: a lookup in a directory not yet read
// in the step reads it instead of testing names one by one, and every
// lookup after it in the step takes its answer, found or not, from that
// reading. A step inside another is part of it. Not for directories that
// may be large (a file area's): there a name is tested where it is.
class LookupStep {
public:
    LookupStep();
    ~LookupStep();
    LookupStep(const LookupStep&) = delete;
    LookupStep& operator=(const LookupStep&) = delete;
};

// Whether a lookup step is under way.
bool inLookupStep();
// The listing of dir read in the lookup step under way, or null (none
// read in it, or no step).
const std::vector<ListedEntry>* listingOfThisStep(const std::string& dir);

}  // namespace marq::platform
