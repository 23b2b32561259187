#pragma once

#include <windows.h>

#include <utility>

namespace sysapi::win32 {

// Owns one OS handle and closes it with `Close`. `Invalid` is the value that means "none"
// (the find and file services use INVALID_HANDLE_VALUE, the process services NULL).
template <typename Close, HANDLE (*Invalid)()>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != Invalid(); }

    HANDLE release() { return std::exchange(handle_, Invalid()); }
    void reset(HANDLE handle = Invalid()) {
        HANDLE old = std::exchange(handle_, handle);
        if (old != Invalid()) {
            Close{}(old);
        }
    }

  private:
    HANDLE handle_ = Invalid();
};

inline HANDLE null_handle() {
    return nullptr;
}
inline HANDLE invalid_handle_value() {
    return INVALID_HANDLE_VALUE;
}

struct CloseKernelHandle {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
struct CloseFind {
    void operator()(HANDLE handle) const { ::FindClose(handle); }
};

// CreateFileW gives INVALID_HANDLE_VALUE on failure; NtCreateFile, OpenProcess and
// CreateProcessW give or fill NULL.
using FileHandle = UniqueHandle<CloseKernelHandle, &invalid_handle_value>;
using KernelHandle = UniqueHandle<CloseKernelHandle, &null_handle>;
using FindHandle = UniqueHandle<CloseFind, &invalid_handle_value>;

}  // namespace sysapi::win32
