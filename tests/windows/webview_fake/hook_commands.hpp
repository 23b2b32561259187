#pragma once

namespace webview_fake {

// Starts reading the commands the tests append to the hook folder's commands.jsonl, one JSON
// array of strings a line: [tag, verb, arguments...]. Read from the loop on a timer, so each
// acts as the runtime would, between the messages the program handles.
void start_hook_commands();

}  // namespace webview_fake
