#pragma once

#include <nlohmann/json.hpp>

#include "shell/reply_channel.hpp"

namespace shell {

// Resolves the page's call with a JSON value of any kind, as the built-in groups answer. The
// channel is consumed; a second answer sends nothing.
void resolve_with_value(ReplyChannel&& channel, const nlohmann::json& value);

}  // namespace shell
