#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace shell {

// An error of a shell operation; the shell only ever renders it as text.
struct ShellError {
    std::string message;
};

// Success with a value, or a ShellError.
template <typename T>
class ShellResult {
  public:
    ShellResult(T value) : state_(std::move(value)) {}
    ShellResult(ShellError error) : state_(std::move(error)) {}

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
    const ShellError& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

  private:
    std::variant<T, ShellError> state_;
};

struct Done {};
using ShellStatus = ShellResult<Done>;

inline ShellStatus shell_success() {
    return Done{};
}

}  // namespace shell
