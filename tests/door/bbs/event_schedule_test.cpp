/*
 * Checks how scanEvents() picks the next event from EVENTS.RA in the current directory and stores
 * it in doorState().nextEvent, with the minutes until then in minutesToEvent. The fixture moves
 * the process into a temporary directory, and the first test sets a fake clock, so each case fixes
 * both the file and the time. A scan that finds nothing has to end with status kNoEvent.
 */
#include "door/bbs/event_schedule.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "door/run_reset.h"
#include "door/runtime/door_state.h"
#include "fakes/fake_platform.h"
#include "fakes/temp_dir.h"
#include "records/event_record.h"

namespace marq {
namespace {

using testing::FakePlatform;
using testing::TempDir;

// One EVENTS.RA record at byte offsets.
std::string eventRecord(std::uint8_t status, const std::string& hhmm, std::uint8_t level, std::uint8_t days) {
    // Byte 0 is the status, bytes 1 to 6 a length and a five-character time, byte 7 the errorlevel
    // and byte 8 the day mask. A longer time would run into byte 7.
    std::string r(19, '\0');
    r[0] = static_cast<char>(status);
    r[1] = static_cast<char>(hhmm.size());
    r.replace(2, hhmm.size(), hhmm);
    r[7] = static_cast<char>(level);
    r[8] = static_cast<char>(days);
    return r;
}

std::string eventsFile(const std::vector<std::string>& records) {
    std::string f;
    for (const auto& r : records) f += r;
    // 380 bytes are twenty records of 19. The padding records have status 0, so they count as
    // disabled.
    f.resize(380, '\0');
    return f;
}

class EventScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::resetRun();
        old_ = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        doorState().nextEvent.setU8(EventRecord::kStatus, EventRecord::kNoEvent);
    }
    void TearDown() override {
        testing::resetRun();
        // The working directory belongs to the whole process; without this, later tests would
        // start in this test's directory.
        if (chdir(old_) != 0) ADD_FAILURE();
        free(old_);
    }
    FakePlatform platform_;
    TempDir dir_;
    char* old_ = nullptr;
};

// Bit 0 is Sunday and bit 1 Monday, so the 0x04 used below is Tuesday.
constexpr std::uint8_t kMonday = 0x02, kSunday = 0x01, kEveryDay = 0x7F;

TEST_F(EventScheduleTest, PicksTheNearestEnabledEventTodayOrTomorrow) {
    struct Case {
        int day, hour, minute;  // 2026-12-21 is a Monday
        std::vector<std::string> records;
        // 23:50 to 00:10 gives 10 + 10 = 20, and 10:00 to 09:00 the next day 23 * 60 = 1380. A
        // full day, 1440, goes with no event.
        int minutes;
        int chosenErrorlevel;  // -1: none
    } cases[] = {
        {21, 10, 0, {eventRecord(1, "10:30", 7, kMonday)}, 30, 7},
        // Saturday 23:50, an event at 00:10 on Sundays only.
        {26, 23, 50, {eventRecord(1, "00:10", 8, kSunday)}, 20, 8},
        // An event at this very minute is neither due today nor tomorrow.
        {21, 10, 0, {eventRecord(1, "10:00", 9, kEveryDay)}, 1440, -1},
        // Disabled events never count.
        {21, 10, 0, {eventRecord(0, "10:30", 9, kEveryDay), eventRecord(3, "11:00", 9, kEveryDay)}, 1440, -1},
        // A tie goes to the earlier record; a nearer later one wins.
        {21, 10, 0, {eventRecord(1, "12:00", 1, kEveryDay), eventRecord(1, "12:00", 2, kEveryDay),
                     eventRecord(1, "11:00", 3, kEveryDay)}, 60, 3},
        // Not today's day: tomorrow's occurrence counts.
        {21, 10, 0, {eventRecord(1, "09:00", 4, 0x04)}, 1380, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        platform_.clock.set(2026, 12, c.day, c.hour, c.minute);
        dir_.write("EVENTS.RA", eventsFile(c.records));
        // Wipes the previous case's choice, which could otherwise pass for this one's.
        doorState().nextEvent.clear();
        doorState().nextEvent.setU8(EventRecord::kStatus, EventRecord::kNoEvent);
        scanEvents();
        EXPECT_EQ(doorState().minutesToEvent, c.minutes);
        if (c.chosenErrorlevel < 0) {
            EXPECT_EQ(doorState().nextEvent.u8(EventRecord::kStatus), EventRecord::kNoEvent);
        } else {
            EXPECT_EQ(doorState().nextEvent.u8(EventRecord::kStatus), EventRecord::kEnabled);
            EXPECT_EQ(doorState().nextEvent.u8(EventRecord::kErrorlevel), c.chosenErrorlevel);
        }
    }
}

TEST_F(EventScheduleTest, MissingOrShortFileMeansNoEvent) {
    scanEvents();
    EXPECT_EQ(doorState().nextEvent.u8(EventRecord::kStatus), EventRecord::kNoEvent);
    dir_.write("EVENTS.RA", eventRecord(1, "10:30", 7, kEveryDay));  // 19 bytes, not 380
    scanEvents();
    EXPECT_EQ(doorState().nextEvent.u8(EventRecord::kStatus), EventRecord::kNoEvent);
    EXPECT_EQ(doorState().minutesToEvent, 1440);
    EXPECT_NE(platform_.view.plain.find("READING"), std::string::npos);
}

}  // namespace
}  // namespace marq
