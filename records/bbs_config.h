// CONFIG.RA: the BBS's configuration record.
#pragma once

#include <cstddef>

#include "support/byte_image.h"

namespace marq {

// CONFIG.RA, as far as the door reads it.
class BbsConfig : public ByteImage<6331> {
public:
    enum Offset : std::size_t {
        kPagingStart = 595,  // 7 x 6: time texts HH:MM, day 0 = Sunday
        kPagingEnd = 637,
        kTextPath = 812,
        kMsgBasePath = 995,
        kBbsName = 1258,
        kSysopName = 1374,
        kInactivitySeconds = 1479,
        kStopClockInChat = 1498,
        kDefaultColour = 1522,
        kStatusForeground = 1524,
        kStatusBackground = 1525,
        kHighlightForeground = 1528,
        kHighlightBackground = 1529,
        kSysopCommands = 1552,  // 10 x 61
        kProtocolAvailability = 2280,
        kExternalChat = 2822,
        kSemaphorePath = 3027,
        kFileBasePath = 3089,
    };
};

}  // namespace marq
