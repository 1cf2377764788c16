#pragma once

#include <span>

#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"

namespace kelm {

/// Replaces `pose` by the first solution of `solvePoseThreePoints`, for which it is the prior. False, with `pose`
/// untouched, when there is none.
[[nodiscard]] bool solvePoseThreePointsBest(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                            const PointCorrespondence& c2, Matrix4x4& pose, float maxTranslation2);

/// Replaces `pose` by the one, among itself and up to 10000 solutions of random triples, that projects the most model
/// points to within √0.001 of their rays. `maxTranslation2` bounds every solution against the pose that was passed in.
///
/// False only for fewer than three correspondences: the pose that is kept may have no inlier at all.
[[nodiscard]] bool solvePoseRansacThreePoints(std::span<const PointCorrespondence> correspondences, Matrix4x4& pose,
                                              float maxTranslation2);

}  // namespace kelm
