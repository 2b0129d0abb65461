// EXITINFO.BBS: the record through which the BBS hands the caller to the
// door and takes them back.
#pragma once

#include <cstddef>

#include "support/byte_image.h"

namespace marq {

// EXITINFO.BBS, the drop file through which the BBS hands the caller over
// and takes them back: one record of 2363 bytes, carried whole.
class ExitInfo : public ByteImage<2363> {
public:
    enum Offset : std::size_t {
        kConnectSpeed = 0,
        kUserRecord = 241,
        kLoginTime = 1278,
        kTimeLimit = 1293,
        kUserRecordNumber = 1299,
        kDisplayCounter = 1303,
        kDownloadLimit = 1305,
        kWantsChat = 1317,
        kErrorFree = 1971,
        kSysopNext = 1972,
        kIemsiCall = 1973,
        kIemsiTerminal = 2097,
        kIemsiSoftware = 2138,
        kPageReason = 2182,
        kStatusPage = 2263,
        kRipOn = 2276,
    };
};

}  // namespace marq
