#pragma once

#include <optional>
#include <span>
#include <vector>

#include "features/lines/EdgeSegment.h"
#include "math/shapes/Point2D.h"

namespace kelm {

struct LineFit {
    /// From the projection of the first point to that of the last.
    EdgeSegment line;
    /// The sum of the squared distances of the points from the line.
    float residual;
};

/// The total least-squares line of some pixels; nothing if they favour no direction or its end points coincide.
[[nodiscard]] std::optional<LineFit> fitLine(std::span<const Point2D> points);

/// How straight a piece of a chain must be.
struct Straightness {
    /// The number of points on which a segment is seeded; it counts as at least 2.
    int minLength;
    /// The largest mean squared distance of a segment's points from its line.
    float fitTolerance;
    /// The largest distance from the line at which the next point still joins a segment.
    float distanceTolerance;
};

/// Cuts a chain into straight pieces and appends them to `segments`, in the chain's order and sense. A segment starts
/// on the first stretch that is straight enough and grows, refitted, for as long as the chain follows it. Where a chain
/// closes on itself, the straight piece across its two ends comes out as one.
void fitChain(std::span<const Point2D> chain, const Straightness& straightness, std::vector<EdgeSegment>& segments);

}  // namespace kelm
