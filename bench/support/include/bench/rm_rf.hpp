#pragma once

#include <filesystem>

namespace bench {

// The baseline of a junk walk: `rm -rf tree`, waited for; true when it ended with status 0.
bool rm_rf(const std::filesystem::path& tree);

}  // namespace bench
