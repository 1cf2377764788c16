#pragma once

#include <array>
#include <optional>

#include "core/SmallVector.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"

/// Where a camera stands that sees three model points along given rays.
namespace kelm {

/// The squared distances from the camera centre to the three model points.
using SquaredDistances = std::array<float, 3>;

/// At most two for each root of a quartic.
using DistanceCandidates = SmallVector<SquaredDistances, 8>;

/// The distances at which the rays span the model triangle, by ascending ratio of the second to the first. Its
/// tolerances are absolute and suit models of about unit size.
[[nodiscard]] DistanceCandidates p3pDistanceCandidates(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                                       const PointCorrespondence& c2);

/// The point at the given distances from `points`, on the side of their plane that `reference` is on; for a reference
/// in the plane, on the side of (p₁ - p₀) × (p₂ - p₀). Nothing when the points are collinear or the spheres do not
/// meet.
[[nodiscard]] std::optional<Vector3D> trilaterateCameraCentre(const std::array<Vector3D, 3>& points,
                                                              const SquaredDistances& distances2,
                                                              const Vector3D& reference);

}  // namespace kelm
