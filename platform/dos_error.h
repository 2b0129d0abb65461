// The DOS error codes the program reports, by name: what a file call
// answers with (0 for success), what the BBS's error lines and a failed
// program's result word carry. The numbers are DOS's own, since sysops and
// the BBS's logs know them; 100 and up are the runtime's I/O codes.
#pragma once

namespace marq::platform {

enum DosError : int {
    kDosOk = 0,
    kDosInvalidFunction = 1,  // DOS without sharing support: no locks
    kDosFileNotFound = 2,
    kDosPathNotFound = 3,  // a missing directory or an unmapped drive
    kDosTooManyOpenFiles = 4,
    kDosAccessDenied = 5,
    kDosInvalidHandle = 6,
    kDosNotEnoughMemory = 8,
    kDosBadEnvironment = 10,
    kDosBadFormat = 11,  // not a program
    kDosLockViolation = 33,
    kDosReadError = 100,
    kDosWriteError = 101,
    kDosFileNotOpen = 103,
};

// errno turned into the DOS error code: ENOENT missing file, ENOTDIR and
// the like missing path, EMFILE/ENFILE too many open files, the rest
// access denied.
int dosErrorFromErrno(int err);

}  // namespace marq::platform
