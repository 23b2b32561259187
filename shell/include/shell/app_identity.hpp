#pragma once

#include <string>
#include <string_view>

#include "shell/version.hpp"

namespace shell {

// The application's name and version as the shell keeps them.
struct AppIdentity {
    std::string name;
    Version version;
    std::string_view authors;
    std::string_view description;
    std::string_view build_package_name;
};

}  // namespace shell
