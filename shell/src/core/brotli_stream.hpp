#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace shell {

// Decodes one whole Brotli stream into a buffer that starts at the stream's length and grows
// as needed. Absent when the stream is damaged, ends early or is followed by further bytes.
std::optional<std::vector<std::uint8_t>> decode_brotli_stream(std::span<const std::uint8_t> stream);

}  // namespace shell
