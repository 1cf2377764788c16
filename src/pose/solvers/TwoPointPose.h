#pragma once

#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// One direction, such as that of gravity, as a unit vector in each frame.
struct ReferenceDirections {
    Vector3D inModel{0.0f, 0.0f, 1.0f};
    Vector3D inCamera{0.0f, 0.0f, 1.0f};
};

/// Finds a pose (R, t) that puts two model points on their rays and has R `inModel` = `inCamera`. Two turns about that
/// direction do so in general; the one that puts the model origin deeper is preferred.
///
/// Writes the rotation and translation of `pose`. False, with `pose` untouched, when there is no finite solution.
[[nodiscard]] bool solvePoseTwoPoints(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                      const ReferenceDirections& directions, Matrix4x4& pose);

}  // namespace kelm
