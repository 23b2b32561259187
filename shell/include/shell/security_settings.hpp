#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/json_value.hpp"

namespace shell {

// One policy text, or directive name to its source texts.
using ContentPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Directives to which the page server may not add its nonces: all (true), none (false), or
// those listed.
using PolicyEditLock = std::variant<bool, std::vector<std::string>>;

struct AllowedPaths {
    std::vector<std::string> allow;
};
struct ScopedPaths {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    std::optional<bool> require_literal_leading_dot;
};
using AssetProtocolScope = std::variant<AllowedPaths, ScopedPaths>;

struct AssetProtocolSettings {
    bool enabled = false;
    AssetProtocolScope scope = AllowedPaths{};
};

// Bridge messages go straight from the page to the native side, or through an isolation frame
// whose files lie in a folder.
struct BrownfieldPattern {};
struct IsolationPattern {
    std::string folder;
};
using BridgePattern = std::variant<BrownfieldPattern, IsolationPattern>;

// A header's value: sent unchanged, joined with ", ", or as "key value" pairs joined by "; ".
using HeaderValue =
    std::variant<std::string, std::vector<std::string>, std::map<std::string, std::string>>;

struct ResponseHeaders {
    std::optional<HeaderValue> access_control_allow_credentials;
    std::optional<HeaderValue> access_control_allow_headers;
    std::optional<HeaderValue> access_control_allow_methods;
    std::optional<HeaderValue> access_control_expose_headers;
    std::optional<HeaderValue> access_control_max_age;
    std::optional<HeaderValue> cross_origin_embedder_policy;
    std::optional<HeaderValue> cross_origin_opener_policy;
    std::optional<HeaderValue> cross_origin_resource_policy;
    std::optional<HeaderValue> permission_policy;
    std::optional<HeaderValue> service_worker_allowed;
    std::optional<HeaderValue> timing_allow_origin;
    std::optional<HeaderValue> x_content_type_options;
    std::optional<HeaderValue> shell_custom_header;
};

struct SecuritySettings {
    std::optional<ContentPolicy> content_policy;
    std::optional<ContentPolicy> dev_content_policy;
    bool freeze_object_prototype = false;
    PolicyEditLock policy_edit_lock = false;
    AssetProtocolSettings asset_protocol;
    BridgePattern bridge_pattern = BrownfieldPattern{};
    std::vector<JsonValue> inline_capabilities;
    std::optional<ResponseHeaders> response_headers;
};

}  // namespace shell
