/*
 * Works out the address a window loads from a page reference. An external address passes through
 * unchanged. An application page is resolved against the page source when that source is an
 * address. Otherwise the page is appended to the page server's base with its leading slashes
 * dropped. The resolving helper splits the base into origin and path by hand, using only "://" and
 * the first "/" after it.
 */
#include "window_url.hpp"

#include <variant>

namespace shell {

namespace {

// A relative reference resolved against an absolute base as a browser does for a path: one
// starting with "/" replaces the base's path, any other replaces its last segment.
std::string resolve_against(std::string_view base, std::string_view path) {
    base = base.substr(0, base.find_first_of("?#"));
    const std::size_t scheme_end = base.find("://");
    const std::size_t authority_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    const std::size_t path_start = base.find('/', authority_start);
    const std::string_view origin =
        path_start == std::string_view::npos ? base : base.substr(0, path_start);
    if (path.starts_with('/')) {
        return std::string(origin) + std::string(path);
    }
    if (path_start == std::string_view::npos) {
        return std::string(origin) + "/" + std::string(path);
    }
    const std::size_t last_slash = base.rfind('/');
    return std::string(base.substr(0, last_slash + 1)) + std::string(path);
}

}  // namespace

std::string resolve_window_url(const PageReference& page, const std::optional<PageSource>& source,
                               std::string_view page_server_base) {
    if (const auto* external = std::get_if<ExternalUrl>(&page)) {
        return external->url;
    }
    const std::string& path = std::get<AppPage>(page).path;
    if (source) {
        if (const auto* address = std::get_if<PageSourceUrl>(&*source)) {
            return resolve_against(address->url, path);
        }
    }
    std::string_view relative = path;
    while (relative.starts_with('/')) {
        relative.remove_prefix(1);
    }
    return std::string(page_server_base) + std::string(relative);
}

}  // namespace shell
