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

// What makes a page local: the page server's origin as the backend's web view addresses it
// (its scheme, "https" in place of "http" when the page itself is https, and its host), the
// application's base URL when the page source is an address, and the custom protocols whose
// names stand before ".localhost". Every origin is compared exactly, port included: another
// port of the same host is answered by whatever listens there, not by the shell. A backend
// whose page server is "http" must answer the "https" form of its origin too (serve_page_request
// takes both), or pages of that form would be taken for its own.
struct LocalOriginRules {
    std::string page_scheme = "http";
    std::string page_host;
    std::optional<std::string> base_url;
    std::vector<std::string> custom_protocols;
};

// True when the URL is of the page server's origin exactly: its scheme (or the secure form of
// an "http" server), its host, no user part and no port but the scheme's default.
bool is_page_server_url(std::string_view url, const LocalOriginRules& rules);

// True when the URL is one of the application's own pages: of the page server's origin, or of
// the base URL's origin (scheme, host and port). Only such a document may be shown in a
// window and given the bridge's start scripts; every backend asks this one rule.
bool is_app_page_url(std::string_view url, const LocalOriginRules& rules);

// The scheme and host of an absolute URL, in lower case; none when it has no authority.
struct SchemeAndHost {
    std::string scheme;
    std::string host;
};
std::optional<SchemeAndHost> url_scheme_and_host(std::string_view url);

RequestOrigin classify_request_origin(std::string_view page_url, const LocalOriginRules& rules);

}  // namespace shell
