#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "icon_files.hpp"
#include "shell/window_icon.hpp"

namespace {

using icon_test::Bytes;

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Rows and columns counted from 1 at the top left.
Rgba pixel(std::uint32_t row, std::uint32_t column) {
    const auto pixels = shell::window_icon_pixels();
    const std::size_t at = ((row - 1) * shell::window_icon_size + (column - 1)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

TEST(DefaultWindowIcon, SixteenPixelImageOfTheIcoDecodesToWindowIconPixels) {
    auto entries = icon_test::read_ico(icon_test::read_file(COMMITTED_ICONS_DIR "/icon.ico"));
    ASSERT_TRUE(entries.has_value());
    ASSERT_FALSE(entries->empty());
    const icon_test::IcoEntry& first = entries->front();
    ASSERT_EQ(first.width, 16u);
    auto decoded = icon_test::decode_png(first.image);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width, 16u);
    ASSERT_EQ(decoded->height, 16u);
    const auto expected = shell::window_icon_pixels();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded->pixels.begin(),
                           decoded->pixels.end()));
}

struct ExactPixel {
    const char* fact;
    std::uint32_t row, column;  // from 1
    Rgba expected;
};

void PrintTo(const ExactPixel& pixel, std::ostream* out) {
    *out << pixel.fact;
}

class WindowIconPixel : public testing::TestWithParam<ExactPixel> {};

TEST_P(WindowIconPixel, HoldsItsValue) {
    EXPECT_EQ(pixel(GetParam().row, GetParam().column), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultWindowIcon, WindowIconPixel,
    testing::Values(ExactPixel{"TopLeftIsTransparentBlack", 1, 1, {0, 0, 0, 0}},
                    // Only straight alpha can carry a full colour at alpha 1.
                    ExactPixel{"Row1Column6IsYellowAtAlpha1", 1, 6, {255, 255, 0, 1}}),
    [](const auto& test) { return std::string(test.param.fact); });

// A block of the picture, rows and columns counted from 1, in which no alpha exceeds a bound.
struct AlphaBound {
    const char* fact;
    std::uint32_t first_row, last_row, first_column, last_column;
    std::uint8_t max_alpha;
};

void PrintTo(const AlphaBound& bound, std::ostream* out) {
    *out << bound.fact;
}

class WindowIconAlpha : public testing::TestWithParam<AlphaBound> {};

TEST_P(WindowIconAlpha, StaysWithinItsBound) {
    const AlphaBound& bound = GetParam();
    for (std::uint32_t row = bound.first_row; row <= bound.last_row; ++row) {
        for (std::uint32_t column = bound.first_column; column <= bound.last_column; ++column) {
            EXPECT_LE(pixel(row, column).a, bound.max_alpha)
                << "row " << row << ", column " << column;
        }
    }
}

// Alpha of 16 or more only in rows 3-13, columns 2-14: at most 15 in every block around it.
INSTANTIATE_TEST_SUITE_P(DefaultWindowIcon, WindowIconAlpha,
                         testing::Values(AlphaBound{"Row16IsTransparent", 16, 16, 1, 16, 0},
                                         AlphaBound{"Rows1And2StayAt13OrLess", 1, 2, 1, 16, 13},
                                         AlphaBound{"Rows14And15StayAt13OrLess", 14, 15, 1, 16, 13},
                                         AlphaBound{"Column1OfRows3To13IsBelow16", 3, 13, 1, 1, 15},
                                         AlphaBound{"Columns15And16OfRows3To13AreBelow16", 3, 13,
                                                    15, 16, 15}),
                         [](const auto& test) { return std::string(test.param.fact); });

TEST(DefaultWindowIcon, FullyTransparentPixelsAreTransparentBlack) {
    const auto pixels = shell::window_icon_pixels();
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        if (pixels[at + 3] == 0) {
            EXPECT_EQ(pixels[at] | pixels[at + 1] | pixels[at + 2], 0) << "pixel " << at / 4;
        }
    }
}

}  // namespace
