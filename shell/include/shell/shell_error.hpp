#pragma once

#include <string>

#include "sysapi/result.hpp"

namespace shell {

// An error of a shell operation; the shell only ever renders it as text.
struct ShellError {
    std::string message;
};

// Success with a value, or a ShellError.
template <typename T>
using ShellResult = sysapi::Result<T, ShellError>;

using Done = sysapi::Done;
using ShellStatus = ShellResult<Done>;

inline ShellStatus shell_success() {
    return Done{};
}

}  // namespace shell
