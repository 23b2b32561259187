#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command_request.hpp"

namespace shell {

// The named argument when it is a text; empty otherwise.
std::string text_argument(const CommandRequest& request, std::string_view name);
// The named argument when it is a whole number that fits 32 bits unsigned.
std::optional<std::uint32_t> id_argument(const CommandRequest& request, std::string_view name);
// The named argument whatever it is; null when absent.
nlohmann::json json_argument(const CommandRequest& request, std::string_view name);

// A built-in group's answer: the request is released first, then its call resolved with the
// value. Gives true, for a group that took the command.
bool answer_request(CommandRequest&& request, const nlohmann::json& value);
// A built-in group's refusal of a command that it takes but cannot carry out.
bool refuse_taken_request(CommandRequest&& request, std::string_view text);
// A name that the group does not take: the request released unanswered. Gives false.
bool decline_request(CommandRequest&& request);

}  // namespace shell
