#include "support/ManualScheduler.hpp"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace qr::test {

// Posting happens under the lock that the alarm's destructor also takes, so
// an alarm is never posted to after it began to go away; a posted call to an
// alarm destroyed later is dropped together with its context object.
void ManualScheduler::post(Alarm& alarm, std::uint64_t generation) {
    Alarm* target = &alarm;
    QMetaObject::invokeMethod(
        &timerOf(alarm), [target, generation] { target->fire(generation); }, Qt::QueuedConnection);
}

void ManualScheduler::arm(Alarm& alarm, std::int64_t deadlineMillis, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (deadlineMillis <= clock_.nowMillis()) {
        alarms_.erase(&alarm);
        post(alarm, generation);
        return;
    }
    alarms_[&alarm] = Entry{deadlineMillis, generation};
}

void ManualScheduler::disarm(Alarm& alarm) {
    std::lock_guard lock(mutex_);
    alarms_.erase(&alarm);
}

void ManualScheduler::advance(std::int64_t millis) {
    std::lock_guard lock(mutex_);
    clock_.advance(millis);
    const std::int64_t now = clock_.nowMillis();
    std::vector<std::pair<Alarm*, Entry>> due;
    for (auto it = alarms_.begin(); it != alarms_.end();) {
        if (it->second.deadline <= now) {
            due.emplace_back(*it);
            it = alarms_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(),
              [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
    for (const auto& [alarm, entry] : due) {
        post(*alarm, entry.generation);
    }
}

std::size_t ManualScheduler::armedCount() const {
    std::lock_guard lock(mutex_);
    return alarms_.size();
}

}  // namespace qr::test
