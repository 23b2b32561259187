// The Windows build decodes the page with the Brotli decoder compiled from source for it: every
// packed asset must come out as the very bytes of its file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brotli_stream.hpp"
#include "expected_page_files.hpp"
#include "shell/asset_table.hpp"

namespace {

std::string hex_of(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

TEST(Win32PageAssets, EveryPackedAssetDecodesToItsFile) {
    const shell::AssetTable table = shell::embedded_page_assets();
    std::size_t checked = 0;
    for (const shell::AssetEntry& entry : table.asset_map.entries) {
        const ExpectedFile* expected = nullptr;
        for (const ExpectedFile& file : expected_page_files) {
            if (file.key == entry.key) {
                expected = &file;
            }
        }
        ASSERT_NE(expected, nullptr) << entry.key;
        auto decoded = shell::decode_brotli_stream(entry.data);
        ASSERT_TRUE(decoded) << entry.key;
        EXPECT_EQ(hex_of(*decoded), expected->hex) << entry.key;
        ++checked;
    }
    EXPECT_EQ(checked, std::size(expected_page_files));
}

}  // namespace
