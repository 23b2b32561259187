/*
 * Compresses text into one Brotli stream at maximum quality in text mode, after sizing the window
 * to the input.
 */
#include "brotli_pack.hpp"

#include <stdexcept>

#include <brotli/encode.h>

namespace packer {

std::vector<std::uint8_t> brotli_pack(std::string_view text) {
    int window_bits = BROTLI_MIN_WINDOW_BITS;
    // Grows the window until it holds the text. For 5000 bytes, 12 bits gives 4080 and is too
    // small, while 13 bits gives 8176 and fits.
    while (window_bits < BROTLI_MAX_WINDOW_BITS &&
           (std::size_t{1} << window_bits) - 16 < text.size()) {
        ++window_bits;
    }
    // An empty bound means the library cannot size output for this input, so it is treated as
    // failure.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t out_size = out.size();
    if (out.empty() ||
        BrotliEncoderCompress(BROTLI_MAX_QUALITY, window_bits, BROTLI_MODE_TEXT, text.size(),
                              reinterpret_cast<const std::uint8_t*>(text.data()), &out_size,
                              out.data()) != BROTLI_TRUE) {
        throw std::runtime_error("Brotli encoding failed");
    }
    out.resize(out_size);
    return out;
}

}  // namespace packer
