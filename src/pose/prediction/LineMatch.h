#pragma once

#include <optional>
#include <span>
#include <vector>

#include "features/FeaturePoint.h"
#include "math/geometry/Line2D.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// One edge in two frames, in frame widths from the image's centre. The normals are unit vectors that point to the
/// brighter side.
struct LineMatch {
    Line2D previous;
    Line2D current;
};

/// Pairs each current line feature with the previous one nearest in position and direction, if that is near and
/// clearly nearer than the next. A previous feature may be used more than once. Nothing for a frame without size.
[[nodiscard]] std::vector<LineMatch> matchLines(std::span<const FeaturePoint> previous,
                                                std::span<const FeaturePoint> current, Size frameSize);

/// The mean sine of the angles by which the lines turned, which serves as the angle itself; nothing if they disagree.
[[nodiscard]] std::optional<float> estimateRotation(std::span<const LineMatch> matches);

/// The mean shift of the points where lines meet, after the rotation by `angle` about the origin. Nothing unless most
/// shifts lie closer to the mean than that is long, so a standstill is no answer.
[[nodiscard]] std::optional<Vector2D> estimateTranslation(std::span<const LineMatch> matches, float angle);

}  // namespace kelm
