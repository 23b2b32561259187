#include <string>
#include <string_view>

#include "shell/page_server.hpp"

namespace shell {

namespace {

struct SplitUrl {
    std::string_view origin;
    std::string_view path;
};

// The path after the page origin; empty when the URL is not under that origin.
SplitUrl split_page_url(std::string_view url) {
    for (const std::string_view origin : {page_server_origin, page_server_secure_origin}) {
        if (url.starts_with(origin)) {
            const std::string_view rest = url.substr(origin.size());
            if (rest.empty() || rest.front() == '/') {
                return {origin, rest};
            }
        }
    }
    return {page_server_origin, {}};
}

}  // namespace

PageResponse serve_page_request(const AssetProvider& assets, std::string_view url,
                                const AssetLogSink& log,
                                const std::optional<ResponseHeaders>& response_headers) {
    url = url.substr(0, url.find_first_of("?#"));
    const SplitUrl split = split_page_url(url);

    PageResponse response;
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(split.origin));
    FindAssetResult found = find_asset(assets, split.path, log);
    if (found) {
        ServedAsset& served = found.value();
        response.status = 200;
        response.headers.emplace_back("Content-Type", std::move(served.mime_type));
        if (served.policy_header) {
            response.headers.emplace_back("Content-Security-Policy",
                                          std::move(*served.policy_header));
        }
        response.body = std::move(served.bytes);
    } else {
        const std::string& message = found.error().message;
        response.status = 500;
        response.headers.emplace_back("Content-Type", "text/plain");
        response.body.assign(message.begin(), message.end());
    }
    if (response_headers) {
        for (auto& header : render_response_headers(*response_headers)) {
            response.headers.push_back(std::move(header));
        }
    }
    return response;
}

}  // namespace shell
