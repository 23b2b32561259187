#pragma once

#include <string>
#include <string_view>

namespace context_gen {

// A C++ string literal holding exactly these bytes (octal escapes outside printable ASCII).
std::string cpp_string(std::string_view bytes);

// Expressions of exactly these bytes, embedded NULs included: a view of the literal, or an
// owned copy.
std::string cpp_view(std::string_view bytes);
std::string cpp_owned(std::string_view bytes);

// A C++ double literal that reads back as the same value and always has a point or exponent.
std::string cpp_double(double value);

}  // namespace context_gen
