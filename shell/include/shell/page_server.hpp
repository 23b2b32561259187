#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/asset_provider.hpp"
#include "shell/security_settings.hpp"
#include "sysapi/result.hpp"

namespace shell {

// The origin under which the page server answers. The backend hands every request of the web
// view to serve_page_request in this form, whatever scheme the web view used.
inline constexpr std::string_view page_server_host = "quorvane.localhost";
inline constexpr std::string_view page_server_origin = "http://quorvane.localhost";
inline constexpr std::string_view page_server_secure_origin = "https://quorvane.localhost";

// The page server's records in the shell's log facility. With no sink, they go nowhere.
enum class AssetLogLevel { debug, error };
inline constexpr std::string_view asset_log_target = "quorvane_shell::assets";
using AssetLogSink =
    std::function<void(AssetLogLevel level, std::string_view target, std::string_view text)>;

// What find_asset serves: decoded bytes, their MIME type and a content-policy header (absent:
// this shell applies no content policy).
struct ServedAsset {
    std::vector<std::uint8_t> bytes;
    std::string mime_type;
    std::optional<std::string> policy_header;
};

// "asset not found: {}", the lookup path in its place.
struct AssetNotFound {
    std::string message;
};

using FindAssetResult = sysapi::Result<ServedAsset, AssetNotFound>;

// "/" and "\" separate segments; empty and "." segments are dropped, ".." stays. The key is
// "/" and the segments joined with "/".
std::string make_asset_key(std::string_view path);

// The content sniffer: a type known from the bytes (common binary formats by their magic
// numbers; HTML, XML and shell scripts by how the text begins), or none.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// The sniffer's verdict unless the path ends with ".svg" or the verdict is "text/plain";
// otherwise the type of the path's extension, "text/html" for any unknown one.
std::string asset_mime_type(std::span<const std::uint8_t> bytes, std::string_view path);

// Finds the file for a request path, falling back to "{path}.html", "{path}/index.html" and
// finally the page itself.
FindAssetResult find_asset(const AssetProvider& assets, std::string_view path,
                           const AssetLogSink& log = {});

using ResponseHeaderList = std::vector<std::pair<std::string, std::string>>;

struct PageResponse {
    int status = 200;
    ResponseHeaderList headers;
    std::vector<std::uint8_t> body;
};

// The name of the response-header record's last entry, a header of the shell's own.
inline constexpr std::string_view shell_custom_header_name = "Quorvane-Custom-Header";

// The configured response headers in their fixed order, each value rendered as text: a text
// unchanged, a list joined with ", ", a map as "key value" pairs joined with "; ".
ResponseHeaderList render_response_headers(const ResponseHeaders& headers);

// Answers one request of the web view to the page origin: 200 with the asset, or 500 with the
// lookup error as text/plain. Every answer allows the page's own origin and carries the
// configured response headers.
PageResponse serve_page_request(const AssetProvider& assets, std::string_view url,
                                const AssetLogSink& log = {},
                                const std::optional<ResponseHeaders>& response_headers = {});

}  // namespace shell
