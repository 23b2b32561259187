#include "shell/request_origin.hpp"

#include <algorithm>

namespace shell {

namespace {

struct UrlParts {
    std::string_view scheme;
    std::string_view host;
    std::string_view port;
};

// Scheme, host and port of an absolute URL; none when it has no "scheme://" authority.
std::optional<UrlParts> split_url(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = url.substr(0, colon);
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::size_t port_colon = std::string_view::npos;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close != std::string_view::npos && close + 1 < authority.size() &&
            authority[close + 1] == ':') {
            port_colon = close + 1;
        }
    } else {
        port_colon = authority.rfind(':');
    }
    if (port_colon != std::string_view::npos) {
        parts.host = authority.substr(0, port_colon);
        parts.port = authority.substr(port_colon + 1);
    } else {
        parts.host = authority;
    }
    return parts;
}

constexpr std::string_view localhost_suffix = ".localhost";

}  // namespace

RequestOrigin classify_request_origin(std::string_view page_url, const LocalOriginRules& rules) {
    const auto page = split_url(page_url);
    if (page) {
        const std::string_view server_scheme =
            (page->scheme == "https" && rules.page_scheme == "http")
                ? std::string_view("https")
                : std::string_view(rules.page_scheme);
        if (page->scheme == server_scheme && page->host == rules.page_host) {
            return LocalOrigin{};
        }
        if (rules.base_url) {
            const auto base = split_url(*rules.base_url);
            if (base && base->scheme == page->scheme && base->host == page->host &&
                base->port == page->port) {
                return LocalOrigin{};
            }
        }
        if (page->scheme == server_scheme && page->host.ends_with(localhost_suffix)) {
            const std::string_view name =
                page->host.substr(0, page->host.size() - localhost_suffix.size());
            if (std::find(rules.custom_protocols.begin(), rules.custom_protocols.end(), name) !=
                rules.custom_protocols.end()) {
                return LocalOrigin{};
            }
        }
    }
    return RemoteOrigin{std::string(page_url)};
}

}  // namespace shell
