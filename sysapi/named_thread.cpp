#include "sysapi/named_thread.hpp"

#include <utility>

namespace sysapi {

NamedThread::NamedThread(NamedThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

NamedThread::~NamedThread() {
    // Only reached without a join while a fatal stop travels out; the thread may still run
    // and the process is ending, so it is waited for.
    if (joinable_) {
        (void)std::move(*this).join();
    }
}

}  // namespace sysapi
