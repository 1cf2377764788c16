#pragma once

#include <optional>
#include <span>

#include "math/shapes/Point2D.h"

namespace kelm {

/// The first of the points closest to `query`; (1000, 1000) when none is less than 1000 pixels away.
[[nodiscard]] Point2D nearestPoint(Point2D query, std::span<const Point2D> points);

/// Whether some point is strictly less than `radius` from `query`.
[[nodiscard]] bool anyPointWithin(Point2D query, std::span<const Point2D> points, int radius);

/// The mean of the points, rounded toward zero; nothing for no points.
[[nodiscard]] std::optional<Point2D> pointsCentroid(std::span<const Point2D> points);

}  // namespace kelm
