/*
 * Input reaches input_ by three routes: type appends at once, the clock's wait hook moves one
 * chunk from onWait_, and releaseTimed moves the chunks that have come due. charReady, receive and
 * purgeInput run releaseTimed first, so timed bytes arrive only when the program turns to its
 * input. Output gathers in queued_ until flush moves it to flushed_ or purgeOutput drops it.
 */
#include "fakes/scripted_line.h"

#include <algorithm>

namespace marq::testing {

ScriptedLine::~ScriptedLine() {
    if (clock_ != nullptr) {
        clock_->onWait = nullptr;
        clock_->nextInputAtMs = nullptr;
    }
}

void ScriptedLine::attach(FakeClock& clock) {
    clock_ = &clock;
    clock.onWait = [this] { releaseOnWait(); };
    // A wait ends when the caller's next byte comes, or at once when one is
    // there or the line has closed.
    clock.nextInputAtMs = [this]() -> std::int64_t {
        if (!input_.empty() || closed_) return clock_->elapsedMs();
        // typeAt keeps timed_ sorted, so the front is the earliest chunk; -1 means none is
        // scheduled.
        return timed_.empty() ? -1 : timed_.front().atMs;
    };
}

void ScriptedLine::type(std::string_view bytes) { input_.insert(input_.end(), bytes.begin(), bytes.end()); }

void ScriptedLine::typeOnWait(std::string_view bytes) { onWait_.emplace_back(bytes); }

void ScriptedLine::typeAt(std::int64_t atMs, std::string_view bytes) {
    timed_.push_back(Timed{atMs, std::string(bytes)});
    // Stable, so chunks set for the same time are typed in the order they were added.
    std::stable_sort(timed_.begin(), timed_.end(), [](const Timed& a, const Timed& b) { return a.atMs < b.atMs; });
}

void ScriptedLine::releaseOnWait() {
    if (onWait_.empty()) return;
    type(onWait_.front());
    onWait_.pop_front();
}

void ScriptedLine::releaseTimed() {
    if (clock_ == nullptr) return;
    // A chunk set for 500 is due at 500 exactly; the search stops at the first later one.
    auto due = std::find_if(timed_.begin(), timed_.end(), [&](const Timed& t) { return t.atMs > clock_->elapsedMs(); });
    for (auto it = timed_.begin(); it != due; ++it) type(it->bytes);
    timed_.erase(timed_.begin(), due);
}

std::vector<std::string> ScriptedLine::eventNames() const {
    std::vector<std::string> names;
    for (const Event& e : events_) names.push_back(e.what);
    return names;
}

void ScriptedLine::log(std::string what) { events_.push_back(Event{clock_ != nullptr ? clock_->elapsedMs() : 0, std::move(what)}); }

void ScriptedLine::setLine(std::uint32_t speed, int dataBits, char parity, int stopBits) {
    log("line " + std::to_string(speed) + " " + std::to_string(dataBits) + " " + std::string(1, parity) + " " +
        std::to_string(stopBits));
}

void ScriptedLine::flush() {
    ++flushCount_;
    if (queued_.empty()) return;
    log("flush " + queued_);
    flushed_ += queued_;
    // Only this flush's bytes are searched: dropOn_ split over two flushes does not match.
    if (!dropOn_.empty() && queued_.find(dropOn_) != std::string::npos) carrier_ = false;
    queued_.clear();
}

bool ScriptedLine::charReady() {
    releaseTimed();
    return !input_.empty();
}

std::uint8_t ScriptedLine::receive() {
    releaseTimed();
    // An empty line reads as 0, just like a typed zero byte; charReady tells them apart.
    if (input_.empty()) return 0;
    auto b = static_cast<std::uint8_t>(input_.front());
    input_.pop_front();
    return b;
}

void ScriptedLine::setDtr(bool raise) {
    dtr_ = raise;
    if (!raise && carrierFollowsDtr_) carrier_ = false;
    log(raise ? "dtr high" : "dtr low");
}

void ScriptedLine::purgeOutput() {
    queued_.clear();
    log("purge output");
}

void ScriptedLine::purgeInput() {
    // Bytes already due are purged too; later chunks stay scheduled.
    releaseTimed();
    input_.clear();
    log("purge input");
}

}  // namespace marq::testing
