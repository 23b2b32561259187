#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webview_fake {

std::string utf8(std::wstring_view text);
std::string utf8(const wchar_t* text);
std::wstring wide(std::string_view text);

// A copy the caller frees with CoTaskMemFree, as the runtime hands out its strings.
HRESULT co_task_string(std::wstring_view text, LPWSTR* out);

// The text as a JSON string literal.
std::string json_quote(std::string_view text);

// The value of a JSON string literal (the whole text, blanks around it allowed); nothing when
// the text is any other JSON value or no JSON at all.
std::optional<std::string> json_unquote(std::string_view text);

// A line of the form ["a", "b", ...]; nothing when it is anything else.
std::optional<std::vector<std::string>> json_string_array(std::string_view line);

std::string base64(std::string_view bytes);

// Whether text matches a pattern in which '*' stands for any run of characters.
bool wildcard_match(std::wstring_view pattern, std::wstring_view text);

bool same_text_ignoring_case(std::wstring_view a, std::wstring_view b);

}  // namespace webview_fake
