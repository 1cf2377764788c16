#pragma once

#include <span>
#include <vector>

#include "math/shapes/Point2D.h"

namespace kelm {

/// The indices, in increasing order, of the corners of the convex hull. Points on its edges are not among them.
[[nodiscard]] std::vector<int> convexHull(std::span<const Point2D> points);

}  // namespace kelm
