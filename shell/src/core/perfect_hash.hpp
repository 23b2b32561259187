#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "shell/asset_table.hpp"

namespace shell {

// The keyed hash shared by the build-time packer and the lookup: three 32-bit values.
struct KeyHashes {
    std::uint32_t h0 = 0;
    std::uint32_t h1 = 0;
    std::uint32_t h2 = 0;
};

KeyHashes hash_key(std::string_view key, std::uint64_t seed);

// The slot (d1 * h1 + d2 + h2) mod entry_count in wrapping 32-bit arithmetic; entry_count > 0.
std::size_t displaced_slot(const KeyHashes& hashes, const DisplacementPair& pair,
                           std::size_t entry_count);

// The displaced slot of the key, with the pair at h0 mod the pair count. Absent when there is
// no pair or no entry.
std::optional<std::size_t> perfect_hash_slot(std::span<const DisplacementPair> displacements,
                                             std::size_t entry_count, std::uint64_t seed,
                                             std::string_view key);

// The entry whose key equals `key` byte for byte, or nullptr. No probing.
template <typename Entry>
const Entry* perfect_hash_find(const PerfectHashMap<Entry>& map, std::string_view key) {
    const auto slot = perfect_hash_slot(map.displacements, map.entries.size(), map.seed, key);
    if (!slot) {
        return nullptr;
    }
    const Entry& entry = map.entries[*slot];
    return entry.key == key ? &entry : nullptr;
}

}  // namespace shell
