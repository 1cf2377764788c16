#pragma once

#include <span>

#include "math/geometry/Vectors.h"

namespace kelm::core {

/// The slope of the least-squares line y(x); 0 for no points, and ±10⁶ if they all have nearly the same x.
[[nodiscard]] float lineFitSlope(std::span<const Vector2D> points);

}  // namespace kelm::core
