#include "shell/request_origin.hpp"

#include <algorithm>
#include <cstdint>

namespace shell {

namespace {

struct UrlParts {
    std::string scheme;                 // lower case
    std::string host;                   // lower case
    std::optional<std::uint32_t> port;  // absent: none written, or the scheme's default
    bool has_user = false;
};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return out;
}

std::optional<std::uint32_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    return std::nullopt;
}

bool valid_scheme(std::string_view scheme) {
    if (scheme.empty() || !((scheme[0] >= 'a' && scheme[0] <= 'z'))) {
        return false;
    }
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

// Scheme, host and port of an absolute URL; none when it has no "scheme://" authority or a
// port that is not a number.
std::optional<UrlParts> split_url(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = lower(url.substr(0, colon));
    if (!valid_scheme(parts.scheme)) {
        return std::nullopt;
    }
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        parts.has_user = true;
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
    std::string_view host = authority;
    if (port_colon != std::string_view::npos) {
        host = authority.substr(0, port_colon);
        const std::string_view digits = authority.substr(port_colon + 1);
        if (!digits.empty()) {
            if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(),
                                                  [](char c) { return c >= '0' && c <= '9'; })) {
                return std::nullopt;
            }
            std::uint32_t port = 0;
            for (char c : digits) {
                port = port * 10 + static_cast<std::uint32_t>(c - '0');
            }
            if (port > 65535) {
                return std::nullopt;
            }
            parts.port = port;
        }
    }
    parts.host = lower(host);
    if (parts.port && parts.port == default_port(parts.scheme)) {
        parts.port.reset();
    }
    return parts;
}

constexpr std::string_view localhost_suffix = ".localhost";

std::string server_scheme_for(const UrlParts& page, const LocalOriginRules& rules) {
    const std::string scheme = lower(rules.page_scheme);
    return page.scheme == "https" && scheme == "http" ? std::string("https") : scheme;
}

bool same_origin(const UrlParts& a, const UrlParts& b) {
    return !a.has_user && !b.has_user && a.scheme == b.scheme && a.host == b.host &&
           a.port == b.port;
}

bool of_page_server(const UrlParts& page, const LocalOriginRules& rules) {
    return !page.has_user && !page.port && !page.host.empty() &&
           page.scheme == server_scheme_for(page, rules) && page.host == lower(rules.page_host);
}

bool of_base_url(const UrlParts& page, const LocalOriginRules& rules) {
    if (!rules.base_url) {
        return false;
    }
    const auto base = split_url(*rules.base_url);
    return base && !page.host.empty() && same_origin(*base, page);
}

}  // namespace

bool is_page_server_url(std::string_view url, const LocalOriginRules& rules) {
    const auto page = split_url(url);
    return page && of_page_server(*page, rules);
}

bool is_app_page_url(std::string_view url, const LocalOriginRules& rules) {
    const auto page = split_url(url);
    return page && (of_page_server(*page, rules) || of_base_url(*page, rules));
}

std::optional<SchemeAndHost> url_scheme_and_host(std::string_view url) {
    auto parts = split_url(url);
    if (!parts || parts->host.empty()) {
        return std::nullopt;
    }
    return SchemeAndHost{std::move(parts->scheme), std::move(parts->host)};
}

RequestOrigin classify_request_origin(std::string_view page_url, const LocalOriginRules& rules) {
    if (const auto page = split_url(page_url)) {
        if (of_page_server(*page, rules) || of_base_url(*page, rules)) {
            return LocalOrigin{};
        }
        if (!page->has_user && !page->port && page->scheme == server_scheme_for(*page, rules) &&
            page->host.ends_with(localhost_suffix)) {
            const std::string_view name =
                std::string_view(page->host).substr(0, page->host.size() - localhost_suffix.size());
            if (std::find(rules.custom_protocols.begin(), rules.custom_protocols.end(), name) !=
                rules.custom_protocols.end()) {
                return LocalOrigin{};
            }
        }
    }
    return RemoteOrigin{std::string(page_url)};
}

}  // namespace shell
