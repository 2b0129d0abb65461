#include "door/bbs/event_schedule.h"

#include "door/runtime/door_state.h"
#include "support/date_time.h"
#include "support/file_access.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {
constexpr int kRecords = 20;
constexpr int kDayMinutes = 1440;

}  // namespace

void scanEvents() {
    DoorState& st = doorState();
    if (!fileExists("EVENTS.RA")) return;

    // A short or unreadable file reads as zero bytes: no event is enabled.
    ByteImage<kRecords * event_record::kSize> events;
    readFirstRecord("EVENTS.RA", events);

    platform::LocalTime t = localNow();
    const int now = t.hour * 60 + t.minute;
    const std::uint8_t today = static_cast<std::uint8_t>(1u << t.dayOfWeek);
    const std::uint8_t tomorrow = static_cast<std::uint8_t>(1u << ((t.dayOfWeek + 1) % 7));

    int best = -1;
    int bestDelta = kDayMinutes;
    st.minutesToEvent = kDayMinutes;
    for (int i = 0; i < kRecords; ++i) {
        const std::size_t r = static_cast<std::size_t>(i) * event_record::kSize;
        const bool enabled = events.u8(r + event_record::kStatus) == 1;
        const std::uint8_t days = events.u8(r + event_record::kDays);
        const int start = minuteOfDay(events.text<5>(r + event_record::kStartTime).view());
        // Strictly nearer only: a tie stays with the earlier record, and an
        // event at this very minute is not due today, nor (at 1440) tomorrow.
        if (start - now > 0 && start - now < bestDelta && enabled && (days & today)) {
            best = i;
            bestDelta = start - now;
            st.minutesToEvent = static_cast<std::uint16_t>(bestDelta);
        }
        if (start + kDayMinutes - now < bestDelta && enabled && (days & tomorrow)) {
            best = i;
            bestDelta = start + kDayMinutes - now;
            st.minutesToEvent = static_cast<std::uint16_t>(bestDelta);
        }
    }
    if (best >= 0) {
        const std::size_t r = static_cast<std::size_t>(best) * event_record::kSize;
        for (std::size_t k = 0; k < event_record::kSize; ++k) st.nextEvent.setU8(k, events.u8(r + k));
    } else {
        st.nextEvent.setU8(event_record::kStatus, event_record::kNoEvent);
    }
}

}  // namespace marq
