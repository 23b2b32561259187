#include <pthread.h>

#include <cerrno>
#include <memory>
#include <string>

#include "sysapi/named_thread.hpp"

namespace sysapi {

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

pthread_t thread_of(std::uintptr_t handle) {
    return static_cast<pthread_t>(handle);
}

}  // namespace

Status NamedThread::join() && {
    joinable_ = false;
    if (const int failed = pthread_join(thread_of(handle_), nullptr)) {
        return SysError{static_cast<unsigned long>(failed), "pthread_join"};
    }
    return success();
}

Result<NamedThread> spawn_named_thread(const ThreadSettings& settings, std::function<void()> work) {
    ThreadAttributes attributes;
    if (!attributes.ok()) {
        return SysError{static_cast<unsigned long>(ENOMEM), "pthread_attr_init"};
    }
    if (const int failed = pthread_attr_setstacksize(attributes.get(), settings.stack_size)) {
        return SysError{static_cast<unsigned long>(failed), "pthread_attr_setstacksize"};
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{settings.name, std::move(work)});
    pthread_t thread{};
    if (const int failed = pthread_create(&thread, attributes.get(), &run_thread, start.get())) {
        return SysError{static_cast<unsigned long>(failed), "pthread_create"};
    }
    start.release();  // the thread owns it now
    static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));
    return NamedThread(static_cast<std::uintptr_t>(thread));
}

}  // namespace sysapi
