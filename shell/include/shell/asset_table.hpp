#pragma once

// Placeholder: the page assets' records are defined with the page server.
namespace shell {
struct AssetTable {};
}  // namespace shell
