#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace native {

// Fills each "{}" of the template, in order, with the next count as a signed 32-bit decimal.
std::string format_text(std::string_view text_template, std::initializer_list<std::int32_t> counts);

// Fills each "{}" of the template, in order, with the next text, unchanged.
std::string format_text(std::string_view text_template,
                        std::initializer_list<std::string_view> texts);

}  // namespace native
