#pragma once

#include <windows.h>

#include <string_view>

namespace webview_fake {

// The calls a test makes fail and the interfaces it takes away: read once from the hook
// folder's start.json (["fail:CALL", "without:INTERFACE", ...]) before anything asks, and
// switched at run time by the "fail" hook command.
bool call_fails(std::string_view call);
void set_call_failing(std::string_view call, bool failing);
bool interface_offered(std::string_view interface_name);

// E_FAIL when the test makes call fail (and a call_failed event says so), S_OK otherwise.
HRESULT deliberate_failure(std::string_view call);

}  // namespace webview_fake
