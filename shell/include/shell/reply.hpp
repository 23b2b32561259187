#pragma once

#include <string_view>

#include "shell/command_outcome.hpp"
#include "shell/command_request.hpp"
#include "shell/reply_channel.hpp"

namespace shell {

// Serialises a text as a JSON string, characters outside ASCII written as they are.
// Never fails: bytes that are no valid UTF-8 are replaced.
std::string json_string(std::string_view text);

// Answers the channel: a success's text resolves the page's call as a JSON string, a
// failure's value rejects it. The channel is consumed; a second answer sends nothing.
void reply_with_text(ReplyChannel&& channel, CommandOutcome&& outcome);

// The shell's own refusal: rejects the page's call with the text as a JSON string.
void refuse_request(ReplyChannel&& channel, std::string_view text);

// Releases every member of the request; its channel is dropped without an answer.
void release_request(CommandRequest&& request);

}  // namespace shell
