#pragma once

#include <utility>

#include "sysapi/result.hpp"

// Early returns for code that only forwards a failure: C++ has no operator that leaves the
// enclosing function, so these are macros. The enclosing function returns a Result (or
// anything else made from the error), and each expression is evaluated once.

// Returns the error of a failed result, and otherwise goes on.
#define SYSAPI_TRY(...)                                                     \
    do {                                                                    \
        if (auto sysapi_try_result_ = (__VA_ARGS__); !sysapi_try_result_) { \
            return sysapi_try_result_.error();                              \
        }                                                                   \
    } while (false)

// Returns the error of a failed result, and otherwise declares or assigns `target` from its
// value, as in SYSAPI_TRY_BIND(const std::wstring wide, wide_path(path, call)). It is several
// statements, so it stands on its own line in a block.
#define SYSAPI_TRY_BIND(target, ...) \
    SYSAPI_TRY_BIND_AS_(SYSAPI_TRY_NAME_(sysapi_try_result_, __LINE__), target, __VA_ARGS__)

#define SYSAPI_TRY_BIND_AS_(result, target, ...) \
    auto result = (__VA_ARGS__);                 \
    if (!result) {                               \
        return result.error();                   \
    }                                            \
    target = std::move(result).value()

#define SYSAPI_TRY_NAME_(prefix, line) SYSAPI_TRY_JOIN_(prefix, line)
#define SYSAPI_TRY_JOIN_(prefix, line) prefix##line
