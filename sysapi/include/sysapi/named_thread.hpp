#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "sysapi/result.hpp"

namespace sysapi {

struct ThreadSettings {
    std::string name;
    std::size_t stack_size = 0;  // reserved, used unchanged
};

// A started thread, joined exactly once; never detached.
class NamedThread {
  public:
    NamedThread(NamedThread&& other) noexcept;
    NamedThread& operator=(NamedThread&&) = delete;
    NamedThread(const NamedThread&) = delete;
    ~NamedThread();

    // Waits without limit for the thread to end and lets go of the system's handle of it.
    Status join() &&;

  private:
    explicit NamedThread(std::uintptr_t handle) : handle_(handle), joinable_(true) {}
    friend Result<NamedThread> spawn_named_thread(const ThreadSettings& settings,
                                                  std::function<void()> work);
    std::uintptr_t handle_ = 0;  // the platform's thread handle
    bool joinable_ = false;
};

// Starts `work` on a thread of its own, named and with its stack reserved as the settings say.
// On an error the thread never ran and the work has been released.
Result<NamedThread> spawn_named_thread(const ThreadSettings& settings, std::function<void()> work);

}  // namespace sysapi
