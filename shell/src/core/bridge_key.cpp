/*
 * Makes the per-launch bridge key from 32 random bytes, each written as two lowercase hex digits,
 * high nibble first, so the key is 64 characters; a failed fill throws FatalStop.
 */
#include "bridge_key.hpp"

#include "hex_digit.hpp"
#include "shell/fatal_stop.hpp"

namespace shell {

std::string make_bridge_key(RandomSource fill) {
    unsigned char bytes[32];
    if (!fill(std::span<unsigned char>(bytes))) {
        throw FatalStop("no secure random source for the bridge key");
    }
    std::string key;
    key.reserve(2 * sizeof bytes);
    for (const unsigned char byte : bytes) {
        key += lowercase_hex_digit(byte >> 4);
        key += lowercase_hex_digit(byte & 0x0F);
    }
    return key;
}

}  // namespace shell
