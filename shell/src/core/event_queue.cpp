#include "event_queue.hpp"

namespace shell {

EventQueue::PostResult EventQueue::post(Event event) {
    std::lock_guard lock(mutex_);
    if (closed_ || !waker_ || !waker_()) {
        return Undelivered{std::move(event)};
    }
    // The loop cannot take the event up before we let go of the lock.
    events_.push_back(std::move(event));
    return sysapi::Done{};
}

std::optional<EventQueue::Event> EventQueue::take() {
    std::lock_guard lock(mutex_);
    if (events_.empty()) {
        return std::nullopt;
    }
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
}

bool EventQueue::has_pending() const {
    std::lock_guard lock(mutex_);
    return !events_.empty();
}

void EventQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    events_.clear();
}

}  // namespace shell
