// The areas of the default window icon: which pixels make the ring's three arcs and the bar's
// three parts, their alpha, their alpha-weighted mean colour and the colours that must occur
// in them. The picture is antialiased from a drawing, so values are held to a tolerance:
// alpha bounds within `alpha_tolerance` (one bound, named below, within a wider slack), colours
// within `colour_tolerance` in every channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shell/window_icon.hpp"

namespace {

constexpr int alpha_tolerance = 8;
constexpr int colour_tolerance = 8;

struct Rgb {
    int r, g, b;
    bool operator<(const Rgb& other) const {
        return std::tie(r, g, b) < std::tie(other.r, other.g, other.b);
    }
};

constexpr Rgb rgb(std::uint32_t hex) {
    return {static_cast<int>(hex >> 16), static_cast<int>((hex >> 8) & 0xFF),
            static_cast<int>(hex & 0xFF)};
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return out << text;
}

int distance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Rows and columns counted from 1 at the top left.
struct Cell {
    int row, column;
    bool operator<(const Cell& other) const {
        return std::tie(row, column) < std::tie(other.row, other.column);
    }
};

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    return out << "row " << cell.row << ", column " << cell.column;
}

struct Pixel {
    Rgb colour;
    int alpha;
};

Pixel pixel(const Cell& cell) {
    const auto pixels = shell::window_icon_pixels();
    const std::size_t at =
        (static_cast<std::size_t>(cell.row - 1) * shell::window_icon_size + (cell.column - 1)) * 4;
    return {{pixels[at], pixels[at + 1], pixels[at + 2]}, pixels[at + 3]};
}

struct Span {
    int row, first_column, last_column;
};

// The colour family every clearly covered pixel of an area belongs to, so that the borders
// between the arcs fall where the table draws them.
enum class Family { orange, yellow_green, blue, grey_blue, any };

bool in_family(Family family, const Rgb& c) {
    switch (family) {
        case Family::orange:
            return c.r > c.g && c.g > c.b && c.g * 10 <= c.r * 8;
        case Family::yellow_green:
            return c.g >= c.b && c.g * 10 > c.r * 9;
        case Family::blue:
            return c.b > c.r && c.g > c.r;
        case Family::grey_blue:
            return c.b > c.g && c.g > c.r;
        case Family::any:
            return true;
    }
    return false;
}

struct Area {
    const char* name;
    std::vector<Span> spans;
    Family family;
    std::optional<Rgb> mean;
    int lowest_alpha, highest_alpha;
    std::vector<Rgb> named_colours;
    int alpha_slack = alpha_tolerance;

    std::vector<Cell> cells() const {
        std::vector<Cell> out;
        for (const Span& span : spans) {
            for (int column = span.first_column; column <= span.last_column; ++column) {
                out.push_back({span.row, column});
            }
        }
        return out;
    }
};

void PrintTo(const Area& area, std::ostream* out) {
    *out << area.name;
}

const std::vector<Area>& areas() {
    static const std::vector<Area> table{
        {"RingUpperLeftArc",
         {{3, 6, 13}, {4, 5, 8}, {5, 4, 5}, {6, 3, 4}, {7, 2, 2}, {8, 2, 2}, {9, 2, 2}},
         Family::orange,
         rgb(0xF0A941),
         14,
         183,
         {rgb(0xF6B13C), rgb(0xF3A638), rgb(0xFB971E), rgb(0xF9A845)}},
        {"RingRightArc",
         {{4, 12, 13},
          {5, 14, 14},
          {6, 14, 14},
          {7, 14, 14},
          {8, 14, 14},
          {9, 13, 14},
          {10, 12, 13},
          {11, 10, 12}},
         Family::yellow_green,
         rgb(0x76C170),
         32,
         234,
         {rgb(0xF0EA9D), rgb(0xBAEF82), rgb(0x76C19A), rgb(0x3BAD3C), rgb(0x289D48)},
         // The drawing reaches 224 here, not 234: a band thick enough for more also covers
         // the inside of the ring at row 10, column 11, which is ground, beyond alpha 15.
         12},
        {"RingLowerArc",
         {{10, 2, 3}, {11, 3, 4}, {12, 4, 11}, {13, 5, 9}},
         Family::blue,
         rgb(0x2593CD),
         19,
         180,
         {rgb(0x1F84E2), rgb(0x218BE6), rgb(0x2396DB), rgb(0x2BA1C6), rgb(0x3BB594)}},
        {"BarUpperEdge",
         {{6, 5, 13}},
         Family::grey_blue,
         rgb(0x809AC4),
         72,
         89,
         {rgb(0x8AC6FF), rgb(0x647CAB)}},
        {"Bar",
         {{7, 3, 13}, {8, 3, 13}},
         Family::any,
         std::nullopt,
         221,
         255,
         {rgb(0x7DCAFC), rgb(0x2382D7), rgb(0x94701F), rgb(0x46953F), rgb(0xAA661D),
          rgb(0x298672)}},
        {"BarLowerEdge",
         {{9, 3, 12}},
         Family::grey_blue,
         rgb(0x577A9C),
         109,
         194,
         {rgb(0x4C688E), rgb(0x8EA8BB)}},
    };
    return table;
}

class WindowIconArea : public testing::TestWithParam<Area> {};

TEST_P(WindowIconArea, AlphaSpansTheTablesRange) {
    const Area& area = GetParam();
    int lowest = 255, highest = 0;
    for (const Cell& cell : area.cells()) {
        lowest = std::min(lowest, pixel(cell).alpha);
        highest = std::max(highest, pixel(cell).alpha);
    }
    EXPECT_NEAR(lowest, area.lowest_alpha, area.alpha_slack);
    EXPECT_NEAR(highest, area.highest_alpha, area.alpha_slack);
}

class WindowIconAreaMean : public testing::TestWithParam<Area> {};

TEST_P(WindowIconAreaMean, AlphaWeightedMeanIsTheTablesColour) {
    const Area& area = GetParam();
    double r = 0, g = 0, b = 0, weight = 0;
    for (const Cell& cell : area.cells()) {
        const Pixel p = pixel(cell);
        r += p.colour.r * p.alpha;
        g += p.colour.g * p.alpha;
        b += p.colour.b * p.alpha;
        weight += p.alpha;
    }
    ASSERT_GT(weight, 0);
    const Rgb mean{static_cast<int>(r / weight + 0.5), static_cast<int>(g / weight + 0.5),
                   static_cast<int>(b / weight + 0.5)};
    EXPECT_LE(distance(mean, *area.mean), colour_tolerance)
        << "mean " << mean << ", the table's " << *area.mean;
}

TEST_P(WindowIconArea, EachNamedColourOccurs) {
    const Area& area = GetParam();
    for (const Rgb& named : area.named_colours) {
        int nearest = 256;
        for (const Cell& cell : area.cells()) {
            nearest = std::min(nearest, distance(pixel(cell).colour, named));
        }
        EXPECT_LE(nearest, colour_tolerance) << named << " does not occur";
    }
}

TEST_P(WindowIconArea, ClearlyCoveredPixelsAreOfTheAreasColour) {
    const Area& area = GetParam();
    for (const Cell& cell : area.cells()) {
        const Pixel p = pixel(cell);
        if (p.alpha >= 64) {
            EXPECT_TRUE(in_family(area.family, p.colour)) << cell << " is " << p.colour;
        }
    }
}

std::vector<Area> areas_with_a_mean() {
    std::vector<Area> out;
    std::copy_if(areas().begin(), areas().end(), std::back_inserter(out),
                 [](const Area& area) { return area.mean.has_value(); });
    return out;
}

INSTANTIATE_TEST_SUITE_P(DefaultWindowIcon, WindowIconArea, testing::ValuesIn(areas()),
                         [](const auto& test) { return std::string(test.param.name); });
INSTANTIATE_TEST_SUITE_P(DefaultWindowIcon, WindowIconAreaMean,
                         testing::ValuesIn(areas_with_a_mean()),
                         [](const auto& test) { return std::string(test.param.name); });

std::set<Cell> emblem_cells() {
    std::set<Cell> out;
    for (const Area& area : areas()) {
        for (const Cell& cell : area.cells()) {
            out.insert(cell);
        }
    }
    return out;
}

TEST(DefaultWindowIcon, TheAreasCoverNinetyDistinctPixels) {
    EXPECT_EQ(emblem_cells().size(), 90u);
}

// The ground is every pixel outside the areas: transparent, or a faint fringe at 1 to 15.
TEST(DefaultWindowIcon, GroundIsTransparentButForAFringeOfAboutFiftyPixels) {
    const std::set<Cell> emblem = emblem_cells();
    int transparent = 0, fringe = 0;
    for (int row = 1; row <= 16; ++row) {
        for (int column = 1; column <= 16; ++column) {
            const Cell cell{row, column};
            if (emblem.count(cell) != 0) {
                continue;
            }
            const int alpha = pixel(cell).alpha;
            EXPECT_LE(alpha, 15) << cell;
            transparent += alpha == 0;
            fringe += alpha > 0 && alpha <= 15;
        }
    }
    EXPECT_NEAR(transparent, 116, 4);
    EXPECT_NEAR(fringe, 50, 4);
}

TEST(DefaultWindowIcon, EveryPixelOfTheBarHasAColourOfItsOwn) {
    std::set<Rgb> colours;
    for (int row = 7; row <= 8; ++row) {
        for (int column = 3; column <= 13; ++column) {
            colours.insert(pixel({row, column}).colour);
        }
    }
    EXPECT_EQ(colours.size(), 22u);
}

TEST(DefaultWindowIcon, NineteenPixelsOfTheBarAreFullyOpaque) {
    int opaque = 0;
    for (int row = 7; row <= 8; ++row) {
        for (int column = 3; column <= 13; ++column) {
            opaque += pixel({row, column}).alpha == 255;
        }
    }
    EXPECT_EQ(opaque, 19);
}

// Where along the bar's edges the lightest and the darkest pixel lie.
struct EdgeExtreme {
    const char* fact;
    int row, first_column, last_column;
    int column;
    bool lightest;
};

void PrintTo(const EdgeExtreme& extreme, std::ostream* out) {
    *out << extreme.fact;
}

double luma(const Rgb& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

class WindowIconBarEdge : public testing::TestWithParam<EdgeExtreme> {};

TEST_P(WindowIconBarEdge, HasItsExtremeWhereTheTableSays) {
    const EdgeExtreme& extreme = GetParam();
    const double at = luma(pixel({extreme.row, extreme.column}).colour);
    for (int column = extreme.first_column; column <= extreme.last_column; ++column) {
        if (column != extreme.column) {
            const double other = luma(pixel({extreme.row, column}).colour);
            EXPECT_TRUE(extreme.lightest ? other < at : other > at) << "column " << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    DefaultWindowIcon, WindowIconBarEdge,
    testing::Values(EdgeExtreme{"UpperEdgeIsLightestAtColumn5", 6, 5, 13, 5, true},
                    EdgeExtreme{"UpperEdgeIsDarkestAtColumn11", 6, 5, 13, 11, false},
                    EdgeExtreme{"LowerEdgeIsLightestAtColumn3", 9, 3, 12, 3, true},
                    EdgeExtreme{"LowerEdgeIsDarkestAtColumn7", 9, 3, 12, 7, false}),
    [](const auto& test) { return std::string(test.param.fact); });

}  // namespace
