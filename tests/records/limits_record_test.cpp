#include "records/limits_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "tools/bbs_builder.h"

namespace marq {
namespace {

// Each speed LIMITS.RA has a field for reads that field, as the installation
// builder lays the record out on its own; a speed without one reads 14400's.
TEST(LimitsRecordTest, EachConnectSpeedReadsItsOwnDownloadLimit) {
    const std::uint16_t speeds[] = {0,     300,   1200,  2400,  4800,  7200,  9600,  12000, 14400,
                                    16800, 19200, 21600, 24000, 26400, 28800, 38400, 57600, 64000};
    tools::Limits limits;
    for (std::size_t i = 0; i < std::size(speeds); ++i) limits.downloadK[speeds[i]] = static_cast<std::uint16_t>(100 + i);
    const tools::Bytes file = tools::limitsRa({limits});
    LimitsRecord record;
    std::copy_n(file.data().begin(), LimitsRecord::size, record.data());
    for (std::size_t i = 0; i < std::size(speeds); ++i) EXPECT_EQ(record.downloadLimit(speeds[i]), 100 + i) << speeds[i];
    EXPECT_EQ(record.downloadLimit(33600), limits.downloadK[14400]);
}

}  // namespace
}  // namespace marq
