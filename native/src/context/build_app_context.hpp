#pragma once

#include "shell/app_context.hpp"
#include "shell/asset_table.hpp"

namespace native {

// Assembles the application context from compiled data and the page assets that start_app
// gathered. Reads nothing from outside. A version text that does not parse or a window
// pattern that does not compile is a shell::FatalStop.
shell::AppContext build_app_context(shell::AssetTable assets);

}  // namespace native
