#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "sysapi/result.hpp"

namespace shell {

// The event loop's queue. Posting wakes the loop first and queues only once the wake-up was
// sent; nothing posted is ever handled inside the call that posts it. Safe from any thread.
class EventQueue {
  public:
    using Event = std::function<void()>;
    // Sends the loop's wake-up; false when the loop can no longer receive it.
    using Waker = std::function<bool()>;

    // An event that could not be queued, handed back to its poster.
    struct Undelivered {
        Event event;
    };
    using PostResult = sysapi::Result<sysapi::Done, Undelivered>;

    explicit EventQueue(Waker waker) : waker_(std::move(waker)) {}

    PostResult post(Event event);

    // The main thread's side: the oldest event, or nothing.
    std::optional<Event> take();
    bool has_pending() const;

    // After the loop has ended nothing more is received.
    void close();

  private:
    Waker waker_;
    mutable std::mutex mutex_;
    std::deque<Event> events_;
    bool closed_ = false;
};

}  // namespace shell
