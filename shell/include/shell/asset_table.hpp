#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace shell {

// Every member below is a view of constant data compiled into the program: copying these
// records copies addresses and counts only, and releasing them releases nothing.

struct DisplacementPair {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;
};

// A read-only map whose entries sit in the slot the lookup computes for their key (see
// perfect_hash.hpp). `Entry` has a `key` member of type std::string_view.
template <typename Entry>
struct PerfectHashMap {
    std::span<const DisplacementPair> displacements;
    std::span<const Entry> entries;
    std::uint64_t seed = 0;
};

// One page file: its key ("/" and the path below the page folder) and its Brotli stream.
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> data;
};

enum class ScriptHashKind { script, style };

// A content-policy hash source: "'sha256-" + padded Base64 of the digest + "'" (53 bytes).
struct ScriptHash {
    ScriptHashKind kind = ScriptHashKind::script;
    std::string_view source;
};

// The hashes that belong to one page alone.
struct PageHashes {
    std::string_view key;
    std::span<const ScriptHash> hashes;
};

// The compiled page assets.
struct AssetTable {
    PerfectHashMap<AssetEntry> asset_map;
    std::span<const ScriptHash> global_hashes;
    PerfectHashMap<PageHashes> page_hashes;  // same seed as asset_map
};

// The page packed at build time from ui/ (library page_assets). Costs nothing: the record
// points at the packed data where it lies.
AssetTable embedded_page_assets();

}  // namespace shell
