#pragma once

#include <type_traits>
#include <utility>

namespace sysapi {

// A move-only owner of one `T`, given to `Close` exactly once. `Empty` is the value that means
// "none": a constant (nullptr, -1), or a function without parameters that gives it, for values
// that are no constant expression (Win32's INVALID_HANDLE_VALUE is a cast of -1).
template <typename T, auto Close, auto Empty>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(T value) : value_(value) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    T get() const { return value_; }
    explicit operator bool() const { return value_ != empty(); }

    T release() { return std::exchange(value_, empty()); }
    // The new value is held before the old one is closed, as std::unique_ptr does: a Close
    // that reaches this owner again finds nothing left to close.
    void reset(T value = empty()) {
        const T old = std::exchange(value_, value);
        if (old != empty()) {
            Close(old);
        }
    }

  private:
    static T empty() {
        if constexpr (std::is_invocable_r_v<T, decltype(Empty)>) {
            return Empty();
        } else {
            return Empty;
        }
    }

    T value_ = empty();
};

}  // namespace sysapi
