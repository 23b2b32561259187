#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/app_context.hpp"
#include "shell/request_origin.hpp"

namespace shell::gtk {

// The application's own origins as this web view addresses them: the page server behind the
// shell's URI scheme, and the page source when it is an address.
LocalOriginRules page_origin_rules(const AppContext& context);

// WebKit's URL patterns for the documents that receive the start scripts. They cannot name a
// port; the navigation rule keeps every document of another port out of the window.
std::vector<std::string> start_script_allow_list(const AppContext& context);

// The address the window loads first: its page resolved against the page source when that is
// an address, otherwise against the page server.
std::string window_start_url(const WindowSettings& settings, const AppContext& context);

// Keeps the web view on the application's own pages: every navigation elsewhere (a link, a
// script, a dropped address, a redirect, the back list) is refused, and no new window opens.
// What it connects lives as long as the web view.
void keep_to_own_pages(WebKitWebView* view, const AppContext& context);

}  // namespace shell::gtk
