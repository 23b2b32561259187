#pragma once

#include "paint.hpp"

namespace icon_maker {

// The side of the square the emblem is drawn on; a point (x, y) with 0 <= x, y < 16, y down.
inline constexpr double emblem_extent = 16.0;

// The emblem at one point: a faint glow, a tilted elliptical ring and the lettered bar
// across it, composited back to front.
Paint emblem_at(double x, double y);

}  // namespace icon_maker
