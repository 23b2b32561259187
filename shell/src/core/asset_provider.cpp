/*
 * Serves the embedded asset table: reading looks a key up by perfect hash and decodes its
 * Brotli-compressed data, listing copies every entry, and a page's hashes are the global script
 * hashes followed by that page's own, when it has any.
 */
#include "shell/asset_provider.hpp"

#include "brotli_stream.hpp"
#include "perfect_hash.hpp"

namespace shell {

std::optional<std::vector<std::uint8_t>> AssetProvider::read_asset(std::string_view key) const {
    const AssetEntry* entry = perfect_hash_find(table_.asset_map, key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decode_brotli_stream(entry->data);
}

std::vector<AssetEntry> AssetProvider::list_assets() const {
    return {table_.asset_map.entries.begin(), table_.asset_map.entries.end()};
}

std::vector<ScriptHash> AssetProvider::asset_hashes(std::string_view page_key) const {
    std::vector<ScriptHash> hashes(table_.global_hashes.begin(), table_.global_hashes.end());
    if (const PageHashes* own = perfect_hash_find(table_.page_hashes, page_key)) {
        hashes.insert(hashes.end(), own->hashes.begin(), own->hashes.end());
    }
    return hashes;
}

}  // namespace shell
