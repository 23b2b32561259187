#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/asset_table.hpp"

namespace shell {

struct ShellHandle;

// How the shell's start-up and its page server reach the page assets.
class AssetProvider {
  public:
    virtual ~AssetProvider() = default;

    // Called once on the main thread when the event loop is ready, after the configured
    // windows exist and before the set-up step.
    virtual void prepare_assets(ShellHandle& app) = 0;
    // The decoded bytes of the entry under `key`, owned by the caller; absent when there is
    // no such entry or its stream does not decode.
    virtual std::optional<std::vector<std::uint8_t>> read_asset(std::string_view key) const = 0;
    // Every entry with its stored, undecoded bytes.
    virtual std::vector<AssetEntry> list_assets() const = 0;
    // The hashes for the page under `page_key`: the global ones first, then the page's own.
    virtual std::vector<ScriptHash> asset_hashes(std::string_view page_key) const = 0;
};

// The provider over a compiled table. Reads may run on any thread at once: every read decodes
// afresh into a buffer of its own, and nothing is cached.
class EmbeddedAssetProvider final : public AssetProvider {
  public:
    explicit EmbeddedAssetProvider(AssetTable table) : table_(table) {}

    void prepare_assets(ShellHandle& app) override;
    std::optional<std::vector<std::uint8_t>> read_asset(std::string_view key) const override;
    std::vector<AssetEntry> list_assets() const override;
    std::vector<ScriptHash> asset_hashes(std::string_view page_key) const override;

    const AssetTable& table() const { return table_; }

  private:
    AssetTable table_;
};

}  // namespace shell
