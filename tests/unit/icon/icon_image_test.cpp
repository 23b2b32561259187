#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "shell/icon_image.hpp"
#include "shell/window_icon.hpp"

namespace {

using shell::IconImage;

IconImage default_window_icon() {
    return IconImage::borrowed(shell::window_icon_pixels(), shell::window_icon_size,
                               shell::window_icon_size);
}

TEST(IconImageCopy, BorrowedCopyIsAViewOfTheSameBytes) {
    const IconImage icon = default_window_icon();
    const IconImage for_window(icon);
    IconImage for_tray = IconImage::owned(std::vector<std::uint8_t>(4, 9), 1, 1);
    for_tray = for_window;
    for (const IconImage* copy : std::initializer_list<const IconImage*>{&for_window, &for_tray}) {
        EXPECT_TRUE(copy->is_borrowed());
        EXPECT_EQ(copy->pixels().data(), shell::window_icon_pixels().data());
        EXPECT_EQ(copy->pixels().size(), 1024u);
        EXPECT_EQ(copy->width(), 16u);
        EXPECT_EQ(copy->height(), 16u);
    }
}

TEST(IconImageCopy, OwnedCopyIsANewBufferOfExactlyTheBytes) {
    std::vector<std::uint8_t> bytes(4 * 3 * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    }
    const std::vector<std::uint8_t> expected = bytes;
    const IconImage original = IconImage::owned(std::move(bytes), 3, 2);
    const IconImage constructed(original);
    IconImage assigned = default_window_icon();
    assigned = original;
    for (const IconImage* copy : std::initializer_list<const IconImage*>{&constructed, &assigned}) {
        EXPECT_FALSE(copy->is_borrowed());
        EXPECT_NE(copy->pixels().data(), original.pixels().data());
        EXPECT_EQ(std::vector<std::uint8_t>(copy->pixels().begin(), copy->pixels().end()),
                  expected);
        EXPECT_EQ(copy->width(), 3u);
        EXPECT_EQ(copy->height(), 2u);
    }
}

TEST(IconImageCopy, OwnedCopyOutlivesItsSource) {
    auto source =
        std::make_unique<IconImage>(IconImage::owned(std::vector<std::uint8_t>(16, 0x5A), 2, 2));
    const IconImage copy(*source);
    source.reset();
    ASSERT_EQ(copy.pixels().size(), 16u);
    for (std::uint8_t byte : copy.pixels()) {
        EXPECT_EQ(byte, 0x5A);
    }
}

TEST(IconImageMove, LeavesTheSourceEmptyAndOwned) {
    IconImage source = IconImage::owned(std::vector<std::uint8_t>(16, 1), 2, 2);
    const std::uint8_t* bytes = source.pixels().data();
    const IconImage moved(std::move(source));
    EXPECT_EQ(moved.pixels().data(), bytes);
    EXPECT_FALSE(moved.is_borrowed());
    EXPECT_FALSE(source.is_borrowed());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(source.pixels().empty());
    EXPECT_EQ(source.width(), 0u);
    EXPECT_EQ(source.height(), 0u);
}

// The record keeps whatever it is given; refusing a wrong byte count is the shell's
// conversion's part, which must be able to see such an image.
TEST(IconImage, HoldsAByteCountThatDoesNotMatchItsSize) {
    const IconImage image = IconImage::owned(std::vector<std::uint8_t>(1000), 16, 16);
    EXPECT_EQ(image.pixels().size(), 1000u);
    EXPECT_EQ(image.width(), 16u);
    const IconImage empty_view = IconImage::borrowed({}, 0, 0);
    EXPECT_TRUE(empty_view.is_borrowed());
}

}  // namespace
