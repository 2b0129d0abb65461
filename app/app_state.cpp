/*
 * Holds the state object at namespace scope and clears it by assigning a default-constructed
 * value.
 */
#include "app/app_state.h"

namespace marq {

namespace {
AppState gAppState;
}  // namespace

AppState& appState() { return gAppState; }

void resetAppState() { gAppState = AppState{}; }

}  // namespace marq
