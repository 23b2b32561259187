// The page server over the packed page: any request URL, and the asset key and MIME choice
// for any path and bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/asset_provider.hpp"
#include "shell/page_server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const shell::AssetProvider assets(shell::embedded_page_assets());
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)shell::serve_page_request(assets, text);
    (void)shell::serve_page_request(
        assets, std::string(shell::page_server_origin) + "/" + std::string(text));
    (void)shell::make_asset_key(text);
    (void)shell::asset_mime_type(std::span<const std::uint8_t>(data, size), text);
    return 0;
}
