#pragma once

#include <filesystem>
#include <string>

namespace context_gen {

// Reads the application's configuration and gives the C++ definitions of the settings
// functions of native::compiled (identity, flags, windows, security, build, bundle, plugins).
std::string emit_app_config(const std::filesystem::path& config_file);

}  // namespace context_gen
