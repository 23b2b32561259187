#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/asset_table.hpp"

namespace shell {

// How the page server reaches the page assets: the compiled table, which needs nothing
// prepared. Reads may run on any thread at once: every read decodes afresh into a buffer of
// its own, and nothing is cached.
class AssetProvider {
  public:
    explicit AssetProvider(AssetTable table) : table_(table) {}

    // The decoded bytes of the entry under `key`, owned by the caller; absent when there is
    // no such entry or its stream does not decode.
    std::optional<std::vector<std::uint8_t>> read_asset(std::string_view key) const;
    // Every entry with its stored, undecoded bytes.
    std::vector<AssetEntry> list_assets() const;
    // The hashes for the page under `page_key`: the global ones first, then the page's own.
    std::vector<ScriptHash> asset_hashes(std::string_view page_key) const;

    const AssetTable& table() const { return table_; }

  private:
    AssetTable table_;
};

}  // namespace shell
