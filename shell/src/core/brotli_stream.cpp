/*
 * Decodes a complete Brotli stream held in memory with the decoder's streaming call, looping until
 * it reports success or failure. The output buffer starts at the input's size, at least 64 bytes,
 * and doubles whenever the decoder asks for more room; UniqueDecoder destroys the decoder instance
 * on every return.
 */
#include "brotli_stream.hpp"

#include <algorithm>

#include <brotli/decode.h>

#include "sysapi/unique_handle.hpp"

namespace shell {

namespace {

using UniqueDecoder =
    sysapi::UniqueHandle<BrotliDecoderState*, &BrotliDecoderDestroyInstance, nullptr>;

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_brotli_stream(
    std::span<const std::uint8_t> stream) {
    UniqueDecoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(std::max<std::size_t>(stream.size(), 64));
    std::size_t produced = 0;
    const std::uint8_t* next_in = stream.data();
    std::size_t available_in = stream.size();
    for (;;) {
        std::uint8_t* next_out = out.data() + produced;
        std::size_t available_out = out.size() - produced;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // The decoder advances next_out and lowers available_out, so produced is the total written
        // so far, kept across each resize.
        produced = out.size() - available_out;
        switch (result) {
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                out.resize(out.size() * 2);
                break;
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes left after the stream's end are trailing data, and the whole stream is
                // refused.
                if (available_in != 0) {
                    return std::nullopt;
                }
                out.resize(produced);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the whole stream was given: cut short
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

}  // namespace shell
