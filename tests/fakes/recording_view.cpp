/*
 * Counts redraws without looking at the console it is given.
 */
#include "fakes/recording_view.h"

namespace marq::testing {

void RecordingView::present(const platform::LocalConsole&) { ++presents; }

}  // namespace marq::testing
