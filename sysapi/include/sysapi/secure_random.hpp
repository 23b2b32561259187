#pragma once

#include <span>

#include "sysapi/result.hpp"

namespace sysapi {

// Fills all of `bytes` from the system's cryptographically secure random source, or fails
// with nothing to be trusted in them. (Result<Done> rather than Status: the GTK backend passes
// it on after X11's headers, which define Status as a macro.)
Result<Done> fill_secure_random(std::span<unsigned char> bytes);

}  // namespace sysapi
