#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sysapi::win32 {

// Windows names are UTF-16 that need not be well formed (a lone surrogate is a legal file name
// unit). UTF-8 text is carried in the generalised form that also encodes lone surrogates, so
// every name the system lists can be given back to it unchanged.

// UTF-16 to UTF-8; a lone surrogate becomes its three-byte form.
std::string utf8_from_wide(std::wstring_view wide);

// UTF-8 (lone surrogates accepted in their three-byte form) to UTF-16; none when the bytes are
// not such text.
std::optional<std::wstring> wide_from_utf8(std::string_view utf8);

// True when the text holds no lone surrogate.
bool is_well_formed_utf16(std::wstring_view wide);

}  // namespace sysapi::win32
