#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "perfect_hash.hpp"
#include "perfect_hash_builder.hpp"

namespace {

struct Entry {
    std::string_view key;
};

// Keys alike in all but a few bytes, as page files are: shared prefixes and suffixes, keys
// that are prefixes of others, and the empty key.
std::vector<std::string> many_keys(std::size_t count) {
    std::vector<std::string> keys{""};
    for (std::size_t i = 0; keys.size() < count; ++i) {
        keys.push_back("/assets/" + std::to_string(i));
        keys.push_back("/assets/" + std::to_string(i) + ".js");
    }
    keys.resize(count);
    return keys;
}

// Lays the keys out as the packer writes its table and checks every key through the lookup.
void expect_every_key_found(const std::vector<std::string>& keys) {
    const packer::PerfectHashLayout layout = packer::build_perfect_hash(keys);
    ASSERT_EQ(layout.slots.size(), keys.size());
    std::vector<Entry> entries(keys.size());
    std::set<std::size_t> used;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_LT(layout.slots[i], keys.size());
        ASSERT_TRUE(used.insert(layout.slots[i]).second) << "two keys in slot " << layout.slots[i];
        entries[layout.slots[i]] = Entry{keys[i]};
    }
    const shell::PerfectHashMap<Entry> map{layout.displacements, entries, layout.seed};
    for (const std::string& key : keys) {
        const Entry* found = shell::perfect_hash_find(map, key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(found->key, key);
    }
    for (const char* absent : {"/assets/x", "/assets/0.j", "/ASSETS/1", "/assets/1.js "}) {
        EXPECT_EQ(shell::perfect_hash_find(map, absent), nullptr) << absent;
    }
}

TEST(PerfectHashBuilder, PlacesHundredsOfKeysWhoseFirstHashesShareAPair) {
    for (const std::size_t count : {1u, 2u, 7u, 64u, 301u, 800u}) {
        SCOPED_TRACE(count);
        const std::vector<std::string> keys = many_keys(count);
        expect_every_key_found(keys);

        // The layout is one pair for up to five keys: with hundreds, many keys share the
        // pair their first hash picks, and the builder has had to separate them.
        const packer::PerfectHashLayout layout = packer::build_perfect_hash(keys);
        std::map<std::size_t, std::size_t> sharing;
        for (const std::string& key : keys) {
            ++sharing[shell::hash_key(key, layout.seed).h0 % layout.displacements.size()];
        }
        std::size_t largest = 0;
        for (const auto& [pair, keys_there] : sharing) {
            largest = std::max(largest, keys_there);
        }
        if (count >= 64) {
            EXPECT_GE(largest, 5u);
        }
    }
}

TEST(PerfectHashBuilder, KeepsSmallTablesInTheirOrderAndEveryLayoutTheSame) {
    const std::vector<std::string> page = {"/script.js", "/index.html", "/style.css"};
    const packer::PerfectHashLayout layout = packer::build_perfect_hash(page);
    EXPECT_EQ(layout.slots, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(layout.displacements.size(), 1u);

    const std::vector<std::string> keys = many_keys(500);
    const packer::PerfectHashLayout first = packer::build_perfect_hash(keys);
    const packer::PerfectHashLayout second = packer::build_perfect_hash(keys);
    EXPECT_EQ(first.seed, second.seed);
    EXPECT_EQ(first.slots, second.slots);
    ASSERT_EQ(first.displacements.size(), second.displacements.size());
    for (std::size_t i = 0; i < first.displacements.size(); ++i) {
        EXPECT_EQ(first.displacements[i].d1, second.displacements[i].d1);
        EXPECT_EQ(first.displacements[i].d2, second.displacements[i].d2);
    }
}

TEST(PerfectHashBuilder, RefusesRepeatedKeysAndLaysOutNoKeysAsNothing) {
    EXPECT_THROW(packer::build_perfect_hash({"/a", "/b", "/a"}), std::runtime_error);
    const packer::PerfectHashLayout empty = packer::build_perfect_hash({});
    EXPECT_TRUE(empty.displacements.empty());
    EXPECT_TRUE(empty.slots.empty());
}

}  // namespace
