#include "door/bbs/event_schedule.h"

#include "door/runtime/door_state.h"
#include "platform/dos_error.h"
#include "records/event_record.h"
#include "support/date_time.h"
#include "support/file_access.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {
constexpr int kDayMinutes = 1440;

}  // namespace

void scanEvents() {
    DoorState& st = doorState();
    // There or not in one try: a file that is not there is no event, and
    // one that is there but short or unreadable reads as zero bytes (no
    // event is enabled) after its error is shown.
    ByteImage<EventRecord::kRecords * EventRecord::size> events;
    if (const int error = tryReadRecord("EVENTS.RA", events)) {
        if (error == platform::kDosFileNotFound || error == platform::kDosPathNotFound) return;
        reportIoError("EVENTS.RA", error, 0);
    }

    platform::LocalTime t = localNow();
    const int now = t.hour * 60 + t.minute;
    const std::uint8_t today = static_cast<std::uint8_t>(1u << t.dayOfWeek);
    const std::uint8_t tomorrow = static_cast<std::uint8_t>(1u << ((t.dayOfWeek + 1) % 7));

    int best = -1;
    int bestDelta = kDayMinutes;
    st.minutesToEvent = kDayMinutes;
    for (int i = 0; i < static_cast<int>(EventRecord::kRecords); ++i) {
        const std::size_t r = static_cast<std::size_t>(i) * EventRecord::size;
        const bool enabled = events.u8(r + EventRecord::kStatus) == EventRecord::kEnabled;
        const std::uint8_t days = events.u8(r + EventRecord::kDays);
        const int start = minuteOfDay(events.text<5>(r + EventRecord::kStartTime).view());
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
        const std::size_t r = static_cast<std::size_t>(best) * EventRecord::size;
        for (std::size_t k = 0; k < EventRecord::size; ++k) st.nextEvent.setU8(k, events.u8(r + k));
    } else {
        st.nextEvent.setU8(EventRecord::kStatus, EventRecord::kNoEvent);
    }
}

}  // namespace marq
