/*
 * Serves the pages behind the shell's URI scheme. Each WebKit scheme request is rewritten to the
 * page server's canonical address and answered by serve_page_request from the runtime's assets.
 * The answer goes back to WebKit as a response carrying the server's status, headers and body.
 */
#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "gtk_runtime.hpp"
#include "shell/app_context.hpp"
#include "shell/page_server.hpp"

namespace shell::gtk {

std::string canonical_page_url(std::string_view uri) {
    // ours is page_start_url without its final slash.
    const std::string ours =
        std::string(page_start_url, std::string_view(page_start_url).size() - 1);
    // A match must end there or continue with '/', '?' or '#', so a longer host such as
    // "localhostx" is left alone. The matched prefix is then replaced by page_server_origin.
    if (uri.substr(0, ours.size()) == ours &&
        (uri.size() == ours.size() || uri[ours.size()] == '/' || uri[ours.size()] == '?' ||
         uri[ours.size()] == '#')) {
        return std::string(page_server_origin) + std::string(uri.substr(ours.size()));
    }
    return std::string(uri);
}

void GtkRuntime::on_page_request(WebKitURISchemeRequest* request) {
    const std::string url = canonical_page_url(webkit_uri_scheme_request_get_uri(request));
    PageResponse response =
        serve_page_request(assets(), url, {}, context().settings.security.response_headers);

    const gsize length = response.body.size();
    // g_bytes_new copies the body, and the memory stream keeps a reference to those bytes, so the
    // body outlives this function.
    const UniqueBytes body(g_bytes_new(response.body.data(), length));
    const auto stream = adopt_object(g_memory_input_stream_new_from_bytes(body.get()));
    const auto answer =
        adopt_object(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));

    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                          nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        // Content-Type is matched case-insensitively and set on the response itself, besides being
        // kept in the header list.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace shell::gtk
