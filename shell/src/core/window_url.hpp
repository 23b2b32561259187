#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/build_settings.hpp"
#include "shell/window_settings.hpp"

namespace shell {

// The address a window loads: an application page is resolved against the page source when
// that is an address, and against the page server's base address (as the backend's web view
// writes it, ending in "/") for a folder, a file list or no source; an external address is
// taken as it is.
std::string resolve_window_url(const PageReference& page, const std::optional<PageSource>& source,
                               std::string_view page_server_base);

}  // namespace shell
