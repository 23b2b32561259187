/*
 * Searches for a seed and per-group displacement pairs that give every key its own slot. Keys are
 * split into groups by their first hash, and try_seed places the groups one at a time, largest
 * first. Seeds come from a fixed-start generator, so the search is deterministic. It first tries a
 * few seeds requiring key i in slot i, then many more seeds allowing any free slot.
 */
#include "perfect_hash_builder.hpp"

#include <algorithm>
#include <numeric>
#include <set>
#include <stdexcept>

#include "perfect_hash.hpp"

namespace packer {

namespace {

// Sets the group count: keys are shared out over one displacement pair per five keys, rounded up.
constexpr std::size_t keys_per_pair = 5;
// Each coordinate of a pair runs from 0 to 255, giving a group 65536 candidates.
constexpr std::uint32_t displacement_range = 256;
constexpr std::uint64_t seed_attempts = 10'000;
// Seeds tried first for a layout that keeps every key in the slot of its own position; only
// small tables find one.
constexpr std::uint64_t in_order_attempts = 100;

// Advances the state by a fixed step and mixes it, so successive calls give well-spread seeds from
// one starting value.
std::uint64_t next_seed(std::uint64_t& state) {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Tries one seed: the groups of keys that share a pair, biggest first, each get the first pair
// that puts all their keys in slots still free and apart from each other (in order: key i in
// slot i).
bool try_seed(const std::vector<std::string>& keys, std::uint64_t seed, bool in_order,
              PerfectHashLayout& layout) {
    const std::size_t count = keys.size();
    const std::size_t pair_count = layout.displacements.size();
    std::vector<shell::KeyHashes> hashes;
    std::vector<std::vector<std::size_t>> groups(pair_count);
    for (std::size_t i = 0; i < count; ++i) {
        hashes.push_back(shell::hash_key(keys[i], seed));
        // Keys whose h0 leaves the same remainder share a pair. With 12 keys there are 3 groups.
        groups[hashes[i].h0 % pair_count].push_back(i);
    }
    std::vector<std::size_t> order(pair_count);
    std::iota(order.begin(), order.end(), 0);
    // Placing big groups first tries them while most slots are free; the stable sort keeps
    // equal-sized groups in index order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return groups[a].size() > groups[b].size();
    });

    std::vector<bool> taken(count, false);
    std::vector<std::size_t> trial;
    for (const std::size_t g : order) {
        // Groups with no keys keep {0, 0}. The layout is reused across seeds, so every pair is
        // rewritten here.
        layout.displacements[g] = {0, 0};
        bool placed = groups[g].empty();
        for (std::uint32_t d1 = 0; d1 < displacement_range && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < displacement_range && !placed; ++d2) {
                trial.clear();
                for (const std::size_t key : groups[g]) {
                    const std::size_t slot = shell::displaced_slot(hashes[key], {d1, d2}, count);
                    // In order, a key fits only in the slot of its own index. Otherwise the slot
                    // must be unclaimed by earlier groups and by this group's own keys so far.
                    const bool free =
                        in_order ? slot == key
                                 : !taken[slot] &&
                                       std::find(trial.begin(), trial.end(), slot) == trial.end();
                    if (!free) {
                        break;
                    }
                    trial.push_back(slot);
                }
                // A full trial means no key broke out early, so the whole group is committed at
                // once.
                if (trial.size() == groups[g].size()) {
                    layout.displacements[g] = {d1, d2};
                    for (std::size_t k = 0; k < trial.size(); ++k) {
                        taken[trial[k]] = true;
                        layout.slots[groups[g][k]] = trial[k];
                    }
                    placed = true;
                }
            }
        }
        // One unplaceable group ends this seed; the caller moves on to the next.
        if (!placed) {
            return false;
        }
    }
    return true;
}

}  // namespace

PerfectHashLayout build_perfect_hash(const std::vector<std::string>& keys) {
    // Duplicate keys could never have distinct slots, so they are rejected before searching.
    if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) {
        throw std::runtime_error("asset keys repeat");
    }
    PerfectHashLayout layout;
    // No keys gives seed 0 with no pairs and no slots.
    if (keys.empty()) {
        return layout;
    }
    layout.displacements.resize((keys.size() + keys_per_pair - 1) / keys_per_pair);
    layout.slots.resize(keys.size());
    for (const bool in_order : {true, false}) {
        // Each mode restarts from the same state, so the any-slot pass retries the first seeds
        // under the looser rule.
        std::uint64_t state = 0x51ed270b27fc5d13ULL;
        const std::uint64_t attempts = in_order ? in_order_attempts : seed_attempts;
        for (std::uint64_t attempt = 0; attempt < attempts; ++attempt) {
            layout.seed = next_seed(state);
            if (try_seed(keys, layout.seed, in_order, layout)) {
                return layout;
            }
        }
    }
    throw std::runtime_error("no perfect-hash layout found");
}

}  // namespace packer
