#pragma once

#include <string>
#include <utility>
#include <variant>

#include "shell/fatal_stop.hpp"

namespace native {

// A result the context builder takes as given: its error can only mean the compiled data is
// broken, which is a fatal stop carrying the error.
template <typename Value, typename Error>
Value expect_success(std::variant<Value, Error>&& result) {
    if (auto* error = std::get_if<Error>(&result)) {
        throw shell::FatalStop("a result taken as successful held an error: " + error->message +
                               " (at byte " + std::to_string(error->position) + ")");
    }
    return std::get<Value>(std::move(result));
}

}  // namespace native
