#pragma once

#include <cassert>
#include <string_view>
#include <utility>
#include <variant>

namespace sysapi {

// An operating-system failure, converted at the call that produced it.
// `code` is the platform's own number: a Win32 error code on Windows, an errno value on Linux.
struct SysError {
    unsigned long code = 0;
    std::string_view call;  // the system call that failed, for diagnostics

    friend bool operator==(const SysError&, const SysError&) = default;
};

// Success with a value, or an error: a SysError unless told otherwise. C++20 has no
// std::expected. A result left unread is a failure nobody sees, so the compiler refuses it.
template <typename T, typename E = SysError>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(E error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    const E& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

  private:
    std::variant<T, E> state_;
};

// Success or a SysError, for operations that give nothing else.
struct Done {};
using Status = Result<Done>;

inline Status success() {
    return Done{};
}

}  // namespace sysapi
