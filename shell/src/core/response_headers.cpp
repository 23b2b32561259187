#include <string>
#include <utility>
#include <variant>

#include "shell/page_server.hpp"

namespace shell {

namespace {

std::string render(const HeaderValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    std::string out;
    if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
        for (const std::string& item : *list) {
            out += (out.empty() ? "" : ", ") + item;
        }
        return out;
    }
    for (const auto& [key, text] : std::get<std::map<std::string, std::string>>(value)) {
        out += (out.empty() ? "" : "; ") + key + " " + text;
    }
    return out;
}

}  // namespace

ResponseHeaderList render_response_headers(const ResponseHeaders& headers) {
    const std::pair<std::string_view, const std::optional<HeaderValue>*> fields[] = {
        {"Access-Control-Allow-Credentials", &headers.access_control_allow_credentials},
        {"Access-Control-Allow-Headers", &headers.access_control_allow_headers},
        {"Access-Control-Allow-Methods", &headers.access_control_allow_methods},
        {"Access-Control-Expose-Headers", &headers.access_control_expose_headers},
        {"Access-Control-Max-Age", &headers.access_control_max_age},
        {"Cross-Origin-Embedder-Policy", &headers.cross_origin_embedder_policy},
        {"Cross-Origin-Opener-Policy", &headers.cross_origin_opener_policy},
        {"Cross-Origin-Resource-Policy", &headers.cross_origin_resource_policy},
        {"Permission-Policy", &headers.permission_policy},
        {"Service-Worker-Allowed", &headers.service_worker_allowed},
        {"Timing-Allow-Origin", &headers.timing_allow_origin},
        {"X-Content-Type-Options", &headers.x_content_type_options},
        {shell_custom_header_name, &headers.shell_custom_header},
    };
    ResponseHeaderList rendered;
    for (const auto& [name, value] : fields) {
        if (*value) {
            rendered.emplace_back(std::string(name), render(**value));
        }
    }
    return rendered;
}

}  // namespace shell
