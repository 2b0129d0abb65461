/*
 * Folds errno values into four DOS codes with a plain switch that keeps no state.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace marq::platform {

int dosErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
            return kDosFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kDosPathNotFound;
        case EMFILE:
        case ENFILE:
            return kDosTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return kDosAccessDenied;
        // An err of 0 lands here too and gives 5, so ask only after a call has failed.
        default:
            return kDosAccessDenied;
    }
}

}  // namespace marq::platform
