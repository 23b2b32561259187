#pragma once

#include <cstdint>

namespace icon_maker {

// A colour with premultiplied alpha, channels in 0..1; blending happens in this form.
struct Paint {
    double r = 0, g = 0, b = 0, a = 0;
};

// A straight-alpha colour as written in the drawing, e.g. Colour{0xF6B13C}.
struct Colour {
    std::uint32_t rgb = 0;
    double r() const { return ((rgb >> 16) & 0xFF) / 255.0; }
    double g() const { return ((rgb >> 8) & 0xFF) / 255.0; }
    double b() const { return (rgb & 0xFF) / 255.0; }
};

inline Paint paint(Colour colour, double alpha) {
    return {colour.r() * alpha, colour.g() * alpha, colour.b() * alpha, alpha};
}

inline Colour mix(Colour from, Colour to, double t) {
    auto channel = [t](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint32_t>(x + (static_cast<double>(y) - x) * t + 0.5);
    };
    std::uint32_t r = channel((from.rgb >> 16) & 0xFF, (to.rgb >> 16) & 0xFF);
    std::uint32_t g = channel((from.rgb >> 8) & 0xFF, (to.rgb >> 8) & 0xFF);
    std::uint32_t b = channel(from.rgb & 0xFF, to.rgb & 0xFF);
    return {(r << 16) | (g << 8) | b};
}

// Porter-Duff "source over destination".
inline Paint over(Paint top, Paint below) {
    double keep = 1.0 - top.a;
    return {top.r + below.r * keep, top.g + below.g * keep, top.b + below.b * keep,
            top.a + below.a * keep};
}

}  // namespace icon_maker
