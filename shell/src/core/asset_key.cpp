/*
 * Turns a request path into the lookup key of an embedded asset: both slash kinds split segments,
 * empty and "." segments drop out, and every segment is joined behind a single slash.
 */
#include <string>
#include <string_view>

#include "shell/page_server.hpp"

namespace shell {

namespace {

bool has_drive_prefix(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::string make_asset_key(std::string_view path) {
    // A drive prefix stays at the front, as a Windows path keeps it; no stored key has one.
    std::string key;
    if (has_drive_prefix(path)) {
        key.append(path.substr(0, 2));
        path.remove_prefix(2);
    }
    const std::size_t prefix_length = key.size();
    key.reserve(path.size() + 1);
    std::size_t start = 0;
    // The <= takes the text after the last separator too; e.g. "a\./b/" gives segments a, ., b and
    // an empty one, so the key is "/a/b".
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            key.push_back('/');
            key.append(segment);
        }
        start = end + 1;
    }
    // A path of only separators and dots, or an empty one, becomes "/" (or "C:/" after a drive
    // prefix).
    if (key.size() == prefix_length) {
        key.push_back('/');
    }
    return key;
}

}  // namespace shell
