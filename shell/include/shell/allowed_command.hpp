#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "shell/label_pattern.hpp"

namespace shell {

// The pages an entry serves: local content only, or remote pages whose URL matches a pattern.
struct LocalContent {};
struct RemoteContent {
    LabelPattern url_pattern;
};
using ContentOrigin = std::variant<LocalContent, RemoteContent>;

// One grant of a command: which pages, windows and web views may call it, and its scope.
struct AllowedCommand {
    ContentOrigin content_origin = LocalContent{};
    std::vector<LabelPattern> window_patterns;
    std::vector<LabelPattern> webview_patterns;
    std::optional<std::uint64_t> scope_id;
};

// Releases one entry: its URL pattern when remote, then its window and web-view patterns.
void release_allowed_commands(AllowedCommand&& entry);

}  // namespace shell
