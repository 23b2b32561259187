#pragma once

#include <cstdint>
#include <string_view>

namespace sysapi::posix {

// The kernel's /proc tables are lines of blank-separated fields.

// Takes the next blank-separated field off the front of `rest`; empty at the end.
std::string_view next_field(std::string_view& rest);

// An unsigned number in base 10 or 16 (either case), nothing else; false when it does not
// fit in 64 bits.
bool parse_number(std::string_view text, unsigned base, std::uint64_t& out);

// Two numbers joined by `separator`, as "major:minor" or "start-stop".
bool parse_pair(std::string_view text, char separator, unsigned base, std::uint64_t& first,
                std::uint64_t& second);

}  // namespace sysapi::posix
