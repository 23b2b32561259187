#include "named_thread.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "shell/fatal_stop.hpp"

namespace native {

namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> work;
};

void* run_thread(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    // The system keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->work();
    return nullptr;
}

class ThreadAttributes {
  public:
    ThreadAttributes() { ok_ = pthread_attr_init(&attributes_) == 0; }
    ~ThreadAttributes() {
        if (ok_) {
            pthread_attr_destroy(&attributes_);
        }
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    bool ok() const { return ok_; }
    pthread_attr_t* get() { return &attributes_; }

  private:
    pthread_attr_t attributes_{};
    bool ok_ = false;
};

}  // namespace

NamedThread::NamedThread(NamedThread&& other) noexcept
    : thread_(other.thread_), joinable_(other.joinable_) {
    other.joinable_ = false;
}

NamedThread::~NamedThread() {
    // Only reached without a join while a fatal stop travels out; the thread may still run
    // and the process is ending, so it is waited for.
    if (joinable_) {
        pthread_join(thread_, nullptr);
    }
}

void NamedThread::join() && {
    joinable_ = false;
    const int failed = pthread_join(thread_, nullptr);
    if (failed != 0) {
        throw shell::FatalStop(std::string("failed to join thread: ") + std::strerror(failed));
    }
}

sysapi::Result<NamedThread> spawn_named_thread(const ThreadSettings& settings,
                                               std::function<void()> work) {
    ThreadAttributes attributes;
    if (!attributes.ok()) {
        return sysapi::SysError{static_cast<unsigned long>(ENOMEM), "pthread_attr_init"};
    }
    if (const int failed = pthread_attr_setstacksize(attributes.get(), settings.stack_size)) {
        return sysapi::SysError{static_cast<unsigned long>(failed), "pthread_attr_setstacksize"};
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{settings.name, std::move(work)});
    pthread_t thread{};
    if (const int failed = pthread_create(&thread, attributes.get(), &run_thread, start.get())) {
        return sysapi::SysError{static_cast<unsigned long>(failed), "pthread_create"};
    }
    start.release();  // the thread owns it now
    return NamedThread(thread);
}

}  // namespace native
