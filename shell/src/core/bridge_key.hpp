#pragma once

#include <span>
#include <string>

#include "sysapi/result.hpp"

namespace shell {

// Fills all the bytes or fails: the backends give sysapi::fill_secure_random, so the portable
// core names no platform code.
using RandomSource = sysapi::Result<sysapi::Done> (*)(std::span<unsigned char> bytes);

// A new key for the script bridge: 32 bytes of the random source as 64 lowercase hexadecimal
// digits. Without the source the launch cannot go on: a FatalStop.
std::string make_bridge_key(RandomSource fill);

}  // namespace shell
