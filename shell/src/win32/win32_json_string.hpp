#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shell::win32 {

// The value of a JSON string literal (the whole text, blanks around it allowed), in UTF-16
// units as JSON.stringify escaped them: a NUL or a lone surrogate comes back as the unit it
// stands for. Nothing when the text is any other JSON value or no JSON at all.
std::optional<std::wstring> json_string_value(std::wstring_view json);

// The fewest units a string can have whose JSON literal is json_units long: each unit takes
// at most six ("\u0000"), and the quotes two.
constexpr std::size_t fewest_string_units(std::size_t json_units) {
    return json_units > 2 ? (json_units - 2 + 5) / 6 : 0;
}

}  // namespace shell::win32
