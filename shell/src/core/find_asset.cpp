#include <string>
#include <string_view>

#include "hex_digit.hpp"
#include "shell/page_server.hpp"
#include "sysapi/utf8.hpp"

namespace shell {

namespace {

// "%" and two hexadecimal digits become their byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_digit(text[i + 1]);
            const int low = hex_digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

void write_log(const AssetLogSink& log, AssetLogLevel level, const std::string& text) {
    if (log) {
        log(level, asset_log_target, text);
    }
}

}  // namespace

FindAssetResult find_asset(const AssetProvider& assets, std::string_view path,
                           const AssetLogSink& log) {
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const std::string decoded = sysapi::utf8_lossy(percent_decode(path));
    std::string lookup = decoded.empty() ? std::string("index.html") : decoded;
    if (!decoded.empty() && lookup.front() == '/') {
        lookup.erase(0, 1);
    }

    std::string key = make_asset_key(lookup);
    auto bytes = assets.read_asset(key);
    if (!bytes) {
        write_log(log, AssetLogLevel::debug,
                  "Asset `" + lookup + "` not found; fallback to " + lookup + ".html");
        key = make_asset_key(lookup + ".html");
        bytes = assets.read_asset(key);
    }
    if (!bytes) {
        write_log(log, AssetLogLevel::debug,
                  "Asset `" + lookup + "` not found; fallback to " + lookup + "/index.html");
        key = make_asset_key(lookup + "/index.html");
        bytes = assets.read_asset(key);
    }
    if (!bytes) {
        write_log(log, AssetLogLevel::debug,
                  "Asset `" + lookup + "` not found; fallback to index.html");
        key = make_asset_key("index.html");
        bytes = assets.read_asset(key);
    }
    if (!bytes) {
        std::string message = "asset not found: " + lookup;
        write_log(log, AssetLogLevel::error, message);
        return AssetNotFound{std::move(message)};
    }

    ServedAsset served;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Well-formed UTF-8, which is what the packer embeds, comes out of the lossy read unchanged:
    // only other bytes go through it.
    if (key.ends_with(".html") && !sysapi::is_valid_utf8(text)) {
        const std::string repaired = sysapi::utf8_lossy(text);
        served.bytes.assign(repaired.begin(), repaired.end());
    } else {
        served.bytes = std::move(*bytes);
    }
    served.mime_type = asset_mime_type(served.bytes, lookup);
    return served;
}

}  // namespace shell
