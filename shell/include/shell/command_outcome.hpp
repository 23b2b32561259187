#pragma once

#include <string>
#include <variant>

#include "shell/json_value.hpp"

namespace shell {

struct OutcomeSuccess {
    std::string text;
};

struct OutcomeFailure {
    JsonValue error;
};

// What a command handler answers: success carrying a text, or failure carrying an error value.
using CommandOutcome = std::variant<OutcomeSuccess, OutcomeFailure>;

}  // namespace shell
