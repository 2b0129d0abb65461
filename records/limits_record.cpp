/*
 * Maps a connect speed to the byte offset of its 16-bit download limit within a LIMITS.RA record.
 */
#include "records/limits_record.h"

namespace marq {

std::size_t LimitsRecord::downloadLimitOffset(std::uint16_t connectSpeed) {
    switch (connectSpeed) {
        case 0: return 26;
        case 300: return 4;
        case 1200: return 6;
        case 2400: return 8;
        case 4800: return 10;
        case 7200: return 12;
        case 9600: return 14;
        case 12000: return 16;
        case 14400: return 18;
        case 16800: return 20;
        case 19200: return 22;
        // The offsets do not simply rise with the speed: 28 and 30 belong to the ratio fields, so
        // 21600 goes on at 38, while 38400 sits at 24.
        case 21600: return 38;
        case 24000: return 40;
        case 26400: return 42;
        case 28800: return 44;
        case 38400: return 24;
        case 57600: return 46;
        case 64000: return 48;
        default: return 18;
    }
}

}  // namespace marq
