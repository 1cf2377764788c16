#pragma once

#include "math/geometry/PointCorrespondence.h"
#include "pose/solvers/PoseSolutions.h"

namespace kelm {

/// Finds the poses (R, t) that put three model points on their rays: λᵢ rayᵢ = R pointᵢ + t, λᵢ > 0. Returns how many
/// were written to `poses`: none for a triangle that is degenerate or seen mirrored, or for a ray that points
/// backwards.
///
/// With `maxTranslation2` > 0, `poses[0]` holds a prior on entry. Only poses whose camera centre lies at a squared
/// distance below that bound from the prior's are kept, the nearest first.
///
/// The camera is taken to be on the same side of the triangle's plane as the prior's centre or, without a bound, as the
/// model origin. When it is really on the other side, R comes out as a reflection.
[[nodiscard]] int solvePoseThreePoints(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                       const PointCorrespondence& c2, PoseSolutions& poses, float maxTranslation2);

/// The same without the test for a degenerate or mirrored triangle.
[[nodiscard]] int p3pSolve(const PointCorrespondence& c0, const PointCorrespondence& c1, const PointCorrespondence& c2,
                           PoseSolutions& poses, float maxTranslation2);

}  // namespace kelm
