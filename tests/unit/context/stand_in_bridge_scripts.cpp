// Stands in for the packed bridge scripts where this build has none.
#include "shell/bridge_scripts.hpp"

namespace shell {

std::array<std::string_view, 2> bridge_scripts() {
    static constexpr std::string_view bundle = "window.__QUORVANE__ = {};\n";
    static constexpr std::string_view logging = "/* logging bridge */\n";
    return {bundle, logging};
}

}  // namespace shell
