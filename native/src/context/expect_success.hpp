#pragma once

#include <string>
#include <utility>

#include "shell/fatal_stop.hpp"
#include "sysapi/result.hpp"

namespace native {

// A result the context builder takes as given: its error can only mean the compiled data is
// broken, which is a fatal stop carrying the error.
template <typename Value, typename Error>
Value expect_success(sysapi::Result<Value, Error>&& result) {
    if (!result) {
        const Error& error = result.error();
        throw shell::FatalStop("a result taken as successful held an error: " + error.message +
                               " (at byte " + std::to_string(error.position) + ")");
    }
    return std::move(result).value();
}

}  // namespace native
