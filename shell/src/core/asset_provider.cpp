#include "shell/asset_provider.hpp"

#include "brotli_stream.hpp"
#include "perfect_hash.hpp"

namespace shell {

void EmbeddedAssetProvider::prepare_assets(ShellHandle& /*app*/) {
    // Everything is compiled in: there is nothing to prepare.
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetProvider::read_asset(
    std::string_view key) const {
    const AssetEntry* entry = perfect_hash_find(table_.asset_map, key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decode_brotli_stream(entry->data);
}

std::vector<AssetEntry> EmbeddedAssetProvider::list_assets() const {
    return {table_.asset_map.entries.begin(), table_.asset_map.entries.end()};
}

std::vector<ScriptHash> EmbeddedAssetProvider::asset_hashes(std::string_view page_key) const {
    std::vector<ScriptHash> hashes(table_.global_hashes.begin(), table_.global_hashes.end());
    if (const PageHashes* own = perfect_hash_find(table_.page_hashes, page_key)) {
        hashes.insert(hashes.end(), own->hashes.begin(), own->hashes.end());
    }
    return hashes;
}

}  // namespace shell
