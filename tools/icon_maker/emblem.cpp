#include "emblem.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace icon_maker {
namespace {

struct Ellipse {
    double cx, cy;  // centre
    double rx, ry;  // semi-axes before the tilt
};

struct Stop {
    double at;  // degrees along the ring, counter-clockwise from its right end
    Colour colour;
};

// Where a colour of the bar's rims applies, by x.
struct RimStop {
    double x;
    Colour colour;
};

// Everything the drawing's look depends on, so the whole emblem is read in one place.
struct EmblemShape {
    // The ring is the band between the outer and the inner ellipse, both raised towards the
    // right; the inner one sits off centre and flatter, so the band is broad across the top
    // and bottom and narrow at the sides, a ring seen at an angle.
    double tilt_degrees;
    Ellipse ring_outer;
    Ellipse ring_inner;
    // The ring's three arcs; each runs from its first stop to its last, holding each stop's
    // colour over `plateau` degrees, and where one arc meets the next the colour changes at
    // once.
    std::array<Stop, 5> right_arc;
    std::array<Stop, 5> orange_arc;
    std::array<Stop, 5> blue_arc;
    double plateau;
    // How much of what lies behind each arc shows through: the orange and the blue arc are
    // a little translucent.
    double right_opacity, orange_opacity, blue_opacity;
    // A faint yellow light along the ring, fading out to either side of its centre line.
    double glow_strength;
    double glow_reach;  // in semi-axes of its ellipse
    Ellipse glow_centre_line;
    // The bar: a band of lettering with a light rim along its top and a darker one below,
    // the lower rim's edge sloping a little, as the plate is seen from slightly above.
    double rim_top, rim_left, rim_right;
    double band_left, band_right, band_corner;
    double bottom_left, bottom_right, bottom_at_left, bottom_at_right, bottom_corner;
    std::array<RimStop, 4> top_rim;
    std::array<RimStop, 4> bottom_rim;
};

// Fitted so that the 16-pixel rendering, where every pixel counts, shows the areas, alpha and
// colours that the window icon's unit tests hold it to; the larger sizes follow from it.
constexpr EmblemShape emblem_shape{
    .tilt_degrees = 26.214,
    .ring_outer = {7.7687, 7.2948, 6.4092, 4.8103},
    .ring_inner = {7.7245, 7.1516, 5.9865, 3.9381},
    .right_arc = {Stop{-86.786, {0x289D48}}, Stop{-59.226, {0x3BAD3C}}, Stop{-49.66, {0x76C19A}},
                  Stop{1.2189, {0xBAEF82}}, Stop{10.232, {0xF0EA9D}}},
    .orange_arc = {Stop{30.417, {0xF3A638}}, Stop{76.494, {0xF6B13C}}, Stop{122.34, {0xF9A845}},
                   Stop{164.13, {0xFB971E}}, Stop{166.42, {0xFB971E}}},
    .blue_arc = {Stop{166.42, {0x1F84E2}}, Stop{246.14, {0x218BE6}}, Stop{254.2, {0x2396DB}},
                 Stop{265.7, {0x3BB594}}, Stop{273.214, {0x3BB594}}},
    .plateau = 11.499,
    .right_opacity = 1.0,
    .orange_opacity = 0.9436,
    .blue_opacity = 0.7806,
    .glow_strength = 0.0187,
    .glow_reach = 0.2773,
    .glow_centre_line = {7.4018, 6.095, 5.9276, 4.7712},
    .rim_top = 5.6681,
    .rim_left = 4.1426,
    .rim_right = 13.57,
    .band_left = 1.9317,
    .band_right = 12.893,
    .band_corner = 1.592,
    .bottom_left = 1.9106,
    .bottom_right = 11.808,
    .bottom_at_left = 8.6253,
    .bottom_at_right = 8.7442,
    .bottom_corner = 0.9765,
    .top_rim = {RimStop{5.081, {0x8AC6FF}}, RimStop{6.8899, {0x8698BF}},
                RimStop{10.796, {0x647CAB}}, RimStop{12.944, {0xA9A5B7}}},
    .bottom_rim = {RimStop{3.7708, {0x8EA8BB}}, RimStop{5.2733, {0x4C688E}},
                   RimStop{8.1165, {0x4D6996}}, RimStop{17.712, {0x0A85A6}}},
};

// The lettering: one stroke a cell, two cells high; every cell has a colour of its own, as
// the lettering's glyphs change hue from stroke to stroke.
constexpr double letters_top = 6.0, letters_bottom = 8.0, letters_left = 2.0;
constexpr int stroke_count = 11;
constexpr double stroke_cell = 1.0;
constexpr std::array<std::array<Colour, stroke_count>, 2> stroke_colours{{
    {Colour{0x7DCAFC}, Colour{0x2382D7}, Colour{0x94701F}, Colour{0x46953F}, Colour{0xAA661D},
     Colour{0x298672}, Colour{0x6A9ACB}, Colour{0xB8862A}, Colour{0x3F78B0}, Colour{0x5E8F4A},
     Colour{0x2E7F8C}},
    {Colour{0x2A6FB2}, Colour{0x1F6FB8}, Colour{0xA3742C}, Colour{0x35806A}, Colour{0x8F5A24},
     Colour{0x3C9150}, Colour{0x357F8F}, Colour{0x9C6A22}, Colour{0x5FA6DC}, Colour{0x7E6A2A},
     Colour{0x2F6FA0}},
}};

// Coordinates of (x, y) in the frame of the tilted ellipse, measured in semi-axes.
struct EllipsePoint {
    double u, v;  // u right, v up
    double radius() const { return std::hypot(u, v); }
};

EllipsePoint in_frame(const EmblemShape& shape, const Ellipse& e, double x, double y) {
    const double tilt = shape.tilt_degrees * std::numbers::pi / 180.0;
    double dx = x - e.cx;
    double dy = e.cy - y;
    double c = std::cos(tilt);
    double s = std::sin(tilt);
    return {(dx * c + dy * s) / e.rx, (-dx * s + dy * c) / e.ry};
}

Colour along(const std::array<Stop, 5>& stops, double plateau, double at) {
    const double half = plateau / 2;
    if (at <= stops.front().at + half) {
        return stops.front().colour;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (at <= stops[i].at - half) {
            double from = stops[i - 1].at + half;
            double t = std::clamp((at - from) / (stops[i].at - half - from), 0.0, 1.0);
            return mix(stops[i - 1].colour, stops[i].colour, t);
        }
        if (at <= stops[i].at + half) {
            return stops[i].colour;
        }
    }
    return stops.back().colour;
}

Paint ring_paint(const EmblemShape& shape, double degrees) {
    // Bring the angle into the turn that begins where the right arc begins.
    const double start = shape.right_arc.front().at;
    while (degrees < start) {
        degrees += 360;
    }
    while (degrees >= start + 360) {
        degrees -= 360;
    }
    if (degrees < shape.orange_arc.front().at) {
        return paint(along(shape.right_arc, shape.plateau, degrees), shape.right_opacity);
    }
    if (degrees < shape.blue_arc.front().at) {
        return paint(along(shape.orange_arc, shape.plateau, degrees), shape.orange_opacity);
    }
    return paint(along(shape.blue_arc, shape.plateau, degrees), shape.blue_opacity);
}

Paint ring_at(const EmblemShape& shape, double x, double y) {
    EllipsePoint outer = in_frame(shape, shape.ring_outer, x, y);
    if (outer.radius() > 1.0 || in_frame(shape, shape.ring_inner, x, y).radius() < 1.0) {
        return {};
    }
    return ring_paint(shape, std::atan2(outer.v, outer.u) * 180.0 / std::numbers::pi);
}

constexpr Colour glow_colour{0xFFFF00};

Paint glow_at(const EmblemShape& shape, double x, double y) {
    double off_line = std::abs(in_frame(shape, shape.glow_centre_line, x, y).radius() - 1.0);
    return paint(glow_colour,
                 shape.glow_strength * std::max(0.0, 1.0 - off_line / shape.glow_reach));
}

Colour rim_colour(const std::array<RimStop, 4>& stops, double x) {
    if (x <= stops[0].x) {
        return stops[0].colour;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (x <= stops[i].x) {
            return mix(stops[i - 1].colour, stops[i].colour,
                       std::clamp((x - stops[i - 1].x) / (stops[i].x - stops[i - 1].x), 0.0, 1.0));
        }
    }
    return stops.back().colour;
}

// Inside the box with its corners rounded by `corner`.
bool in_rounded_box(double x, double y, double left, double top, double right, double bottom,
                    double corner) {
    if (x < left || x > right || y < top || y > bottom) {
        return false;
    }
    double qx = std::max({left + corner - x, x - (right - corner), 0.0});
    double qy = std::max({top + corner - y, y - (bottom - corner), 0.0});
    return qx * qx + qy * qy <= corner * corner;
}

Paint bar_at(const EmblemShape& shape, double x, double y) {
    if (y < letters_top) {
        if (y >= shape.rim_top && x >= shape.rim_left && x <= shape.rim_right) {
            return paint(rim_colour(shape.top_rim, x), 1.0);
        }
        return {};
    }
    if (y < letters_bottom) {
        if (!in_rounded_box(x, y, shape.band_left, letters_top - 1, shape.band_right,
                            letters_bottom + 1, shape.band_corner)) {
            return {};
        }
        auto column = static_cast<std::size_t>(std::clamp(
            static_cast<int>(std::floor((x - letters_left) / stroke_cell)), 0, stroke_count - 1));
        return paint(stroke_colours[y < (letters_top + letters_bottom) / 2 ? 0 : 1][column], 1.0);
    }
    double across =
        std::clamp((x - shape.bottom_left) / (shape.bottom_right - shape.bottom_left), 0.0, 1.0);
    double bottom = shape.bottom_at_left + (shape.bottom_at_right - shape.bottom_at_left) * across;
    if (!in_rounded_box(x, y, shape.bottom_left, letters_bottom - 1, shape.bottom_right, bottom,
                        shape.bottom_corner)) {
        return {};
    }
    return paint(rim_colour(shape.bottom_rim, x), 1.0);
}

Paint draw_emblem(const EmblemShape& shape, double x, double y) {
    return over(bar_at(shape, x, y), over(ring_at(shape, x, y), glow_at(shape, x, y)));
}

}  // namespace

Paint emblem_at(double x, double y) {
    return draw_emblem(emblem_shape, x, y);
}

}  // namespace icon_maker
