#include "perfect_hash.hpp"

namespace shell {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

}  // namespace

KeyHashes hash_key(std::string_view key, std::uint64_t seed) {
    std::uint64_t state = seed ^ 0xcbf29ce484222325ULL;
    for (const char c : key) {
        state ^= static_cast<unsigned char>(c);
        state *= 0x100000001b3ULL;
    }
    const std::uint64_t first = mix(state ^ key.size());
    const std::uint64_t second = mix(first ^ seed ^ 0x9e3779b97f4a7c15ULL);
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first >> 32),
            static_cast<std::uint32_t>(second)};
}

std::size_t displaced_slot(const KeyHashes& hashes, const DisplacementPair& pair,
                           std::size_t entry_count) {
    const std::uint32_t mixed = pair.d1 * hashes.h1 + pair.d2 + hashes.h2;
    return mixed % entry_count;
}

std::optional<std::size_t> perfect_hash_slot(std::span<const DisplacementPair> displacements,
                                             std::size_t entry_count, std::uint64_t seed,
                                             std::string_view key) {
    if (displacements.empty() || entry_count == 0) {
        return std::nullopt;
    }
    const KeyHashes h = hash_key(key, seed);
    return displaced_slot(h, displacements[h.h0 % displacements.size()], entry_count);
}

}  // namespace shell
