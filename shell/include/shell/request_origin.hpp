#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shell {

// Where a bridge request's page came from: local content, or a remote page with its URL.
struct LocalOrigin {};
struct RemoteOrigin {
    std::string url;
};
using RequestOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// What makes a page local: the shell's page-server origin (its scheme, "https" in place of
// "http" when the page itself is https, and its host in the ".localhost" domain), the
// application's base URL when the page source is an address, and the custom protocols whose
// names stand before ".localhost".
struct LocalOriginRules {
    std::string page_scheme = "http";
    std::string page_host;
    std::optional<std::string> base_url;
    std::vector<std::string> custom_protocols;
};

RequestOrigin classify_request_origin(std::string_view page_url, const LocalOriginRules& rules);

}  // namespace shell
