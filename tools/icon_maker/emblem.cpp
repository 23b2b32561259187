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

// Raised towards the right, as the emblem's ring is.
constexpr double tilt_radians = 24.58 * std::numbers::pi / 180.0;

// The ring is the band between these two; the inner one sits off centre and flatter, so the
// band is broad across the top and bottom and narrow at the sides, a ring seen at an angle.
constexpr Ellipse ring_outer{7.724, 7.176, 6.377, 4.870};
constexpr Ellipse ring_inner{7.848, 7.219, 5.95, 3.975};

// Coordinates of (x, y) in the frame of the tilted ellipse, measured in semi-axes.
struct EllipsePoint {
    double u, v;  // u right, v up
    double radius() const { return std::hypot(u, v); }
};

EllipsePoint in_frame(const Ellipse& e, double x, double y) {
    double dx = x - e.cx;
    double dy = e.cy - y;
    double c = std::cos(tilt_radians);
    double s = std::sin(tilt_radians);
    return {(dx * c + dy * s) / e.rx, (-dx * s + dy * c) / e.ry};
}

struct Stop {
    double at;  // degrees along the ring, counter-clockwise from its right end
    Colour colour;
};

// The ring's three arcs; each runs from its first stop to its last, and where one arc
// meets the next the colour changes at once.
constexpr std::array right_arc{Stop{-62, {0x289D48}}, Stop{-38, {0x3BAD3C}}, Stop{-12, {0x76C19A}},
                               Stop{18, {0xBAEF82}}, Stop{48, {0xF0EA9D}}};
constexpr std::array orange_arc{Stop{48, {0xF3A638}}, Stop{95, {0xF6B13C}}, Stop{135, {0xF9A845}},
                                Stop{170, {0xFB971E}}, Stop{194, {0xFB971E}}};
constexpr std::array blue_arc{Stop{194, {0x1F84E2}}, Stop{238, {0x218BE6}}, Stop{262, {0x2396DB}},
                              Stop{284, {0x2BA1C6}}, Stop{298, {0x3BB594}}};

template <std::size_t N>
Colour along(const std::array<Stop, N>& stops, double at) {
    if (at <= stops.front().at) {
        return stops.front().colour;
    }
    for (std::size_t i = 1; i < N; ++i) {
        if (at <= stops[i].at) {
            double t = (at - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            return mix(stops[i - 1].colour, stops[i].colour, t);
        }
    }
    return stops.back().colour;
}

Colour ring_colour(double degrees) {
    // Bring the angle into [-62, 298), where the right arc begins.
    if (degrees < -62) {
        degrees += 360;
    }
    if (degrees < 48) {
        return along(right_arc, degrees);
    }
    if (degrees < 194) {
        return along(orange_arc, degrees);
    }
    return along(blue_arc, degrees);
}

Paint ring_at(double x, double y) {
    EllipsePoint outer = in_frame(ring_outer, x, y);
    if (outer.radius() > 1.0 || in_frame(ring_inner, x, y).radius() < 1.0) {
        return {};
    }
    double degrees = std::atan2(outer.v, outer.u) * 180.0 / std::numbers::pi;
    return paint(ring_colour(degrees), 1.0);
}

// A faint yellow light along the ring, fading out to either side of it; it sits a little
// above the ring, as if lit from above.
constexpr Colour glow_colour{0xFFFF00};
constexpr double glow_strength = 0.0403;
constexpr double glow_reach = 0.277;  // in semi-axes of its ellipse
constexpr Ellipse glow_centre_line{7.724, 6.380, 6.329, 4.822};

Paint glow_at(double x, double y) {
    double off_line = std::abs(in_frame(glow_centre_line, x, y).radius() - 1.0);
    return paint(glow_colour, glow_strength * std::max(0.0, 1.0 - off_line / glow_reach));
}

// The bar: a rounded plate, light along its top and darker below, carrying the emblem's
// lettering as a row of strokes in many colours.
constexpr double bar_left = 2.1, bar_right = 12.95, bar_top = 5.68, bar_bottom = 8.62;
constexpr double bar_corner = 0.65;

bool in_rounded_box(double x, double y) {
    double qx = std::max({bar_left + bar_corner - x, x - (bar_right - bar_corner), 0.0});
    double qy = std::max({bar_top + bar_corner - y, y - (bar_bottom - bar_corner), 0.0});
    return qx * qx + qy * qy <= bar_corner * bar_corner;
}

Colour plate_colour(double x, double y) {
    double across = std::clamp((x - bar_left) / (bar_right - bar_left), 0.0, 1.0);
    double down = std::clamp((y - bar_top) / (bar_bottom - bar_top), 0.0, 1.0);
    Colour top = mix(Colour{0x8AC6FF}, Colour{0x647CAB}, across);
    Colour bottom = mix(Colour{0x8EA8BB}, Colour{0x4C688E}, std::min(1.0, across * 2.0));
    return mix(top, bottom, down);
}

constexpr double letters_top = 6.0, letters_bottom = 8.0;
constexpr int stroke_count = 11;
constexpr double stroke_width = 0.62;  // of a stroke's cell
// Each stroke has an upper and a lower colour, as the lettering's glyphs change hue.
constexpr std::array<std::array<Colour, 2>, stroke_count> stroke_colours{{
    {Colour{0x7DCAFC}, Colour{0x2382D7}},
    {Colour{0x2382D7}, Colour{0x1F6FB8}},
    {Colour{0x94701F}, Colour{0xAA661D}},
    {Colour{0x46953F}, Colour{0x298672}},
    {Colour{0xAA661D}, Colour{0x94701F}},
    {Colour{0x298672}, Colour{0x46953F}},
    {Colour{0x7DCAFC}, Colour{0x298672}},
    {Colour{0xB8862A}, Colour{0xAA661D}},
    {Colour{0x2382D7}, Colour{0x7DCAFC}},
    {Colour{0x46953F}, Colour{0x94701F}},
    {Colour{0x298672}, Colour{0x2382D7}},
}};

Paint bar_at(double x, double y) {
    if (!in_rounded_box(x, y)) {
        return {};
    }
    Paint plate = paint(plate_colour(x, y), 1.0);
    if (y < letters_top || y >= letters_bottom) {
        return plate;
    }
    double cell = (bar_right - bar_left) / stroke_count;
    double offset = (x - bar_left) / cell;
    int index = std::clamp(static_cast<int>(offset), 0, stroke_count - 1);
    double within = offset - index;
    if (std::abs(within - 0.5) > stroke_width / 2) {
        return plate;
    }
    bool upper = y < (letters_top + letters_bottom) / 2;
    return paint(stroke_colours[static_cast<std::size_t>(index)][upper ? 0 : 1], 1.0);
}

}  // namespace

Paint emblem_at(double x, double y) {
    return over(bar_at(x, y), over(ring_at(x, y), glow_at(x, y)));
}

}  // namespace icon_maker
