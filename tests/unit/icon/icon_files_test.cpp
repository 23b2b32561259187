#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "icon_files.hpp"

namespace {

using icon_test::Bytes;
using icon_test::read_file;

const std::vector<std::string> png_chunks_expected{"IHDR", "IDAT", "IEND"};

// A PNG as the icon group needs it: 8-bit RGBA, not interlaced, of the given size, with the
// chunks IHDR, IDAT and IEND only.
void expect_icon_png(const Bytes& png, std::uint32_t size) {
    EXPECT_EQ(icon_test::png_chunk_types(png), png_chunks_expected);
    auto decoded = icon_test::decode_png(png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, size);
    EXPECT_EQ(decoded->height, size);
    EXPECT_TRUE(decoded->rgba8);
    EXPECT_FALSE(decoded->interlaced);
}

TEST(IconIco, HoldsSixPngEntriesFrom16To256InOrder) {
    auto entries = icon_test::read_ico(read_file(COMMITTED_ICONS_DIR "/icon.ico"));
    ASSERT_TRUE(entries.has_value());
    const std::uint32_t sizes[] = {16, 32, 48, 64, 128, 256};
    ASSERT_EQ(entries->size(), std::size(sizes));
    for (std::size_t i = 0; i < entries->size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const icon_test::IcoEntry& entry = (*entries)[i];
        const std::uint32_t recorded = sizes[i] == 256 ? 0 : sizes[i];
        EXPECT_EQ(entry.width, recorded);
        EXPECT_EQ(entry.height, recorded);
        EXPECT_EQ(entry.colour_count, 0u);
        EXPECT_EQ(entry.reserved, 0u);
        EXPECT_EQ(entry.planes, 1u);
        EXPECT_EQ(entry.bits_per_pixel, 32u);
        expect_icon_png(entry.image, sizes[i]);
    }
}

TEST(IconPngFiles, EachShowsTheEmblemAtItsSize) {
    const struct {
        const char* name;
        std::uint32_t size;
    } files[] = {{"16x16.png", 16},      {"32x32.png", 32},    {"48x48.png", 48},
                 {"64x64.png", 64},      {"128x128.png", 128}, {"256x256.png", 256},
                 {"128x128@2x.png", 256}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        expect_icon_png(read_file(std::string(COMMITTED_ICONS_DIR "/") + file.name), file.size);
    }
}

std::uint32_t u32_be(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

TEST(IconIcns, IsAChainOfPngBlocksCoveringTheFile) {
    const Bytes file = read_file(COMMITTED_ICONS_DIR "/icon.icns");
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "icns");
    EXPECT_EQ(u32_be(file, 4), file.size());
    const struct {
        const char* type;
        std::uint32_t size;
    } blocks[] = {{"icp4", 16}, {"ic11", 32},  {"icp5", 32},  {"ic12", 64},
                  {"icp6", 64}, {"ic07", 128}, {"ic13", 256}, {"ic08", 256}};
    std::size_t at = 8;
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.type);
        ASSERT_LE(at + 8, file.size());
        EXPECT_EQ(std::string(file.begin() + at, file.begin() + at + 4), block.type);
        const std::uint32_t length = u32_be(file, at + 4);
        ASSERT_LE(at + length, file.size());
        expect_icon_png(Bytes(file.begin() + at + 8, file.begin() + at + length), block.size);
        at += length;
    }
    EXPECT_EQ(at, file.size());
}

class CommittedIconFile : public testing::TestWithParam<const char*> {};

TEST_P(CommittedIconFile, EqualsWhatTheDrawingRendersNow) {
    const Bytes committed = read_file(std::string(COMMITTED_ICONS_DIR "/") + GetParam());
    const Bytes rendered = read_file(std::string(RENDERED_ICONS_DIR "/") + GetParam());
    ASSERT_FALSE(rendered.empty());
    EXPECT_TRUE(committed == rendered)
        << "native/icons/" << GetParam()
        << " is not what the drawing renders now; rebuild the target update_icons";
}

INSTANTIATE_TEST_SUITE_P(NativeIcons, CommittedIconFile,
                         testing::Values("16x16.png", "32x32.png", "48x48.png", "64x64.png",
                                         "128x128.png", "256x256.png", "128x128@2x.png", "icon.ico",
                                         "icon.icns"),
                         [](const auto& test) {
                             std::string name = test.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
