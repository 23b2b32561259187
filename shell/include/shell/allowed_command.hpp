#pragma once

// Placeholder: the access-rules records are defined with the access rules.
namespace shell {
struct AllowedCommand {};
}  // namespace shell
