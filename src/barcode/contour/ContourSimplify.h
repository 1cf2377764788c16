#pragma once

#include "math/shapes/PointList16.h"

/// Ways to describe a contour by fewer points. Each returns how many are left.
namespace kelm {

/// Restores the cut corners of a closed polygon: a short or nearly straight edge gives way to the point where the edges
/// on either side of it meet. Repeated points are then dropped. Fewer than five points are left as they are.
int reduceContour(PointList16& polygon);

/// Writes the vertices of a polygon that follows the closed `contour` within about `tolerance` pixels, by the method
/// of Douglas and Peucker. Fewer than three points are copied as they are.
///
/// The contour is rotated to start at its point with the least x + y. `temporary` needs room for the vertices.
int simplifyClosedContour(PointList16& contour, PointList16& output, PointList16& temporary, float tolerance);

/// Keeps the points at which the straight runs of a polyline start. A run ends where a point strays more than
/// `tolerance` pixels from the direction of its first step. The first run is taken to be along x.
int compressByDirection(PointList16& polyline, int tolerance);

/// Replaces up to `step` ≥ 2 edges at a time by their chord, shortening the chord until no point that it passes over is
/// farther from it than `tolerance` times its length. Both ends of the polyline stay.
int simplifyByStep(PointList16& polyline, int step, float tolerance);

}  // namespace kelm
