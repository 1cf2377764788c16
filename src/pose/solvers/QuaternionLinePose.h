#pragma once

#include <span>

#include "math/geometry/Matrix4x4.h"
#include "pose/solvers/LineCorrespondence.h"

namespace kelm {

/// Estimates the pose from three or more lines without outliers. The rotation descends from that of `pose`, as a
/// quaternion, until each model direction lies in the plane of its image line; the translation then follows by linear
/// least squares. A penalty holds the quaternion near unit norm, and what is left of its error scales the rotation.
///
/// False, with `pose` untouched, for fewer lines, a line with a zero vector, a singular system for the translation or a
/// result that is not finite.
[[nodiscard]] bool solvePoseLinesQuaternion(std::span<const LineCorrespondence> lines, Matrix4x4& pose);

}  // namespace kelm
