#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "perfect_hash.hpp"
#include "shell/asset_provider.hpp"
#include "shell/asset_table.hpp"
#include "shell/bridge_scripts.hpp"
#include "ui_file.hpp"

namespace {

const char* const keys[] = {"/script.js", "/index.html", "/style.css"};
const char* const files[] = {"script.js", "index.html", "style.css"};

std::string expected_hash_source() {
    const auto script = ui_file("script.js");
    std::string text;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (!(script[i] == '\r' && i + 1 < script.size() && script[i + 1] == '\n')) {
            text.push_back(static_cast<char>(script[i]));
        }
    }
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    unsigned char base64[45];
    EVP_EncodeBlock(base64, digest, 32);
    return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

TEST(AssetTable, HoldsTheThreeFilesInOrderWithOnePair) {
    const shell::AssetTable table = shell::embedded_page_assets();
    ASSERT_EQ(table.asset_map.entries.size(), 3u);
    EXPECT_EQ(table.asset_map.displacements.size(), 1u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(table.asset_map.entries[i].key, keys[i]);
    }
    EXPECT_TRUE(table.page_hashes.displacements.empty());
    EXPECT_TRUE(table.page_hashes.entries.empty());
    EXPECT_EQ(table.page_hashes.seed, table.asset_map.seed);

    ASSERT_EQ(table.global_hashes.size(), 1u);
    EXPECT_EQ(table.global_hashes[0].kind, shell::ScriptHashKind::script);
    EXPECT_EQ(table.global_hashes[0].source.size(), 53u);
    EXPECT_EQ(table.global_hashes[0].source, expected_hash_source());
}

TEST(AssetTable, EachKeyDecodesToItsFile) {
    const shell::AssetProvider assets(shell::embedded_page_assets());
    for (std::size_t i = 0; i < 3; ++i) {
        const auto bytes = assets.read_asset(keys[i]);
        ASSERT_TRUE(bytes.has_value()) << keys[i];
        EXPECT_EQ(*bytes, ui_file(files[i])) << keys[i];
    }
    const auto listed = assets.list_assets();
    ASSERT_EQ(listed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[i].key, keys[i]);
        EXPECT_EQ(listed[i].data.data(), assets.table().asset_map.entries[i].data.data());
    }
}

TEST(AssetTable, OtherKeysAreAbsent) {
    const shell::AssetTable table = shell::embedded_page_assets();
    const shell::AssetProvider assets(table);
    const char* const absent[] = {"/Script.js", "/script.jS",  "/index.htmL", "/style.cs",
                                  "/index.htm", "/script.jsx", "script.js",   "/",
                                  "",           "/Index.html"};
    for (const char* key : absent) {
        EXPECT_FALSE(assets.read_asset(key).has_value()) << key;
        EXPECT_EQ(shell::perfect_hash_find(table.asset_map, key), nullptr) << key;
    }
    EXPECT_FALSE(assets.read_asset(std::string_view("/style.css\0", 11)).has_value());
}

TEST(AssetTable, PageHashMapFindsNothing) {
    const shell::AssetTable table = shell::embedded_page_assets();
    const shell::AssetProvider assets(table);
    for (const char* key : keys) {
        EXPECT_EQ(shell::perfect_hash_find(table.page_hashes, key), nullptr);
        const auto hashes = assets.asset_hashes(key);
        ASSERT_EQ(hashes.size(), 1u);
        EXPECT_EQ(hashes[0].source, table.global_hashes[0].source);
    }
}

// The page files are kept byte for byte: UTF-8 without a byte-order mark, CRLF line ends
// only, none after the last line.
TEST(PageFiles, KeepTheirBytes) {
    for (const char* name : files) {
        const auto bytes = ui_file(name);
        ASSERT_GE(bytes.size(), 3u);
        EXPECT_FALSE(bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) << name;
        EXPECT_NE(bytes.back(), '\n') << name;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << " at " << i;
            }
            if (bytes[i] == '\r') {
                ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << name << " at " << i;
            }
        }
    }
    const auto script = ui_file("script.js");
    const std::string text(script.begin(), script.end());
    EXPECT_NE(text.find("'\xE0\xA6\xB0\xE2\x80\x8D\xE0\xA7\x8D"), std::string::npos)
        << "the RAM text keeps its zero width joiner";
    EXPECT_NE(text.find("\xE0\xA7\x9F"), std::string::npos) << "U+09DF stays one character";
    EXPECT_EQ(text.find("\xE0\xA6\xAF\xE0\xA6\xBC"), std::string::npos);
    EXPECT_EQ(text.find("\xE2\x80\xA6"), std::string::npos) << "three full stops, not U+2026";
}

TEST(BridgeScripts, AreOneLineEach) {
    for (const std::string_view script : shell::bridge_scripts()) {
        ASSERT_FALSE(script.empty());
        EXPECT_EQ(script.find('\n'), script.size() - 1);
        EXPECT_EQ(script.find('\r'), std::string_view::npos);
    }
    EXPECT_NE(shell::bridge_scripts()[0].find("__QUORVANE__"), std::string_view::npos);
    EXPECT_NE(shell::bridge_scripts()[1].find("plugin:log|log"), std::string_view::npos);
}

}  // namespace
