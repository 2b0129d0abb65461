// Rewriting a whole file of the BBS without a moment in which it is half
// written.
//
// The drop files (EXITINFO.BBS, DORINFO1.DEF, DOOR.SYS) are read by the BBS
// and by programs the door starts; a door that is killed, or a disk that
// fills up, while the file is being truncated and written would leave the
// caller's record cut off or empty. So the new contents go to a temporary
// file in the same directory, are flushed to the disk, and the temporary
// file is renamed over the old one: a reader sees either the old file or the
// new one, never a part.
#pragma once

#include <string>
#include <string_view>

namespace marq {

// Replaces the file of dosPath (its first 79 characters) with bytes. The
// name is looked up as every DOS path is, without regard to case, so an
// existing "EXITINFO.BBS" is the file replaced by "exitinfo.bbs"; a file
// that does not exist is created with the name as written. A symbolic link
// is followed: the file it names is replaced. The new file keeps the old
// one's permission bits (a new one gets 0666 less the umask).
//
// Returns 0, or the DOS error code of the create (3 the directory is
// missing, 5 access denied, ...), nothing reported and nothing changed.
// Once the temporary file exists, a failing write, flush or rename removes
// it and is run-time error 101 (disk write error); the old file stays. (A
// close that fails after the rename is error 101 as well, with the new file
// in place.)
//
// A rewrite that was killed leaves its temporary file (".EXITINFO.BBS." and
// six characters) behind. Each rewrite first removes the leftovers of
// earlier rewrites of the same file: a temporary name of that file, at
// least 10 seconds old, that no process holds locked (a rewrite holds a
// lock on its temporary file until the rename, and a lock ends with its
// process). Where the file system has no locks, only leftovers an hour old
// are removed. Temporary files of other files are left alone.
int replaceFile(std::string_view dosPath, std::string_view bytes);

// The temporary file of a rewrite of the host file hostPath (a path of any
// length, not a DOS path), as replaceFile makes its own, for a rewrite
// done elsewhere (the tag tool's export): the leftovers of killed rewrites
// of that file are removed first, as above; the new file, named as above
// in the same directory, is locked as a live rewrite's until it is closed.
// Its descriptor (close-on-exec), with its path in temporaryPath; -1 with
// errno set when it cannot be made. The caller writes, flushes and renames
// it over hostPath while it is still open, or unlinks it.
int openRewriteTemporary(const std::string& hostPath, std::string& temporaryPath);

}  // namespace marq
