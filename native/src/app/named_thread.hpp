#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>

#include "sysapi/result.hpp"

namespace native {

struct ThreadSettings {
    std::string name;
    std::size_t stack_size = 0;  // used unchanged
};

// A started thread, joined exactly once; never detached.
class NamedThread {
  public:
    NamedThread(NamedThread&& other) noexcept;
    NamedThread& operator=(NamedThread&&) = delete;
    NamedThread(const NamedThread&) = delete;
    ~NamedThread();

    // Waits without limit for the thread to end; a refused wait is a fatal stop.
    void join() &&;

  private:
    explicit NamedThread(pthread_t thread) : thread_(thread), joinable_(true) {}
    friend sysapi::Result<NamedThread> spawn_named_thread(const ThreadSettings& settings,
                                                          std::function<void()> work);
    pthread_t thread_{};
    bool joinable_ = false;
};

// Starts `work` on a thread of its own with the settings. On an error the thread never ran
// and the work has been released.
sysapi::Result<NamedThread> spawn_named_thread(const ThreadSettings& settings,
                                               std::function<void()> work);

}  // namespace native
