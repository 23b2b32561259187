#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/asset_table.hpp"

namespace packer {

struct PerfectHashLayout {
    std::uint64_t seed = 0;
    std::vector<shell::DisplacementPair> displacements;
    std::vector<std::size_t> slots;  // slot of each key, in the keys' order
};

// Chooses a seed and displacement pairs under which every key lands in a slot of its own, one
// slot per key; `slots` says which. Small tables keep the order the keys are given in. Keys
// must be distinct. Deterministic: the same keys give the same layout.
PerfectHashLayout build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace packer
