#include "perfect_hash_builder.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "perfect_hash.hpp"

namespace packer {

namespace {

constexpr std::size_t keys_per_pair = 5;
constexpr std::uint32_t displacement_range = 64;
constexpr std::uint64_t seed_attempts = 1'000'000;

std::uint64_t next_seed(std::uint64_t& state) {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Tries one seed: for each group of keys sharing a pair, a pair that puts every key of the
// group in its own slot.
bool try_seed(const std::vector<std::string>& keys, std::uint64_t seed,
              std::vector<shell::DisplacementPair>& pairs) {
    const std::size_t pair_count = pairs.size();
    std::vector<std::vector<std::size_t>> groups(pair_count);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        groups[shell::hash_key(keys[i], seed).h0 % pair_count].push_back(i);
    }
    for (std::size_t g = 0; g < pair_count; ++g) {
        bool placed = groups[g].empty();
        for (std::uint32_t d1 = 0; d1 < displacement_range && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < displacement_range && !placed; ++d2) {
                pairs[g] = {d1, d2};
                placed = std::all_of(groups[g].begin(), groups[g].end(), [&](std::size_t i) {
                    return shell::perfect_hash_slot(pairs, keys.size(), seed, keys[i]) == i;
                });
            }
        }
        if (!placed) {
            return false;
        }
    }
    return true;
}

}  // namespace

PerfectHashLayout build_perfect_hash(const std::vector<std::string>& keys) {
    if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) {
        throw std::runtime_error("asset keys repeat");
    }
    PerfectHashLayout layout;
    if (keys.empty()) {
        return layout;
    }
    layout.displacements.resize((keys.size() + keys_per_pair - 1) / keys_per_pair);
    std::uint64_t state = 0x51ed270b27fc5d13ULL;
    for (std::uint64_t attempt = 0; attempt < seed_attempts; ++attempt) {
        layout.seed = next_seed(state);
        if (try_seed(keys, layout.seed, layout.displacements)) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                layout.slots.push_back(i);
            }
            return layout;
        }
    }
    throw std::runtime_error("no perfect-hash layout found");
}

}  // namespace packer
