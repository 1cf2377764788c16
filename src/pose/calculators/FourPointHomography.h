#pragma once

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"

/// The homography through four pairs of points, in closed form. All points are homogeneous, with any z.
///
/// Nothing here reports failure: three collinear points give a singular matrix, or one that is not finite.
namespace kelm {

/// Takes p0 to p3 onto multiples of the unit square's corners (0, 0), (1, 0), (1, 1) and (0, 1).
[[nodiscard]] Matrix3x3 projectiveBasisFromPoints(const Vector3D& p0, const Vector3D& p1, const Vector3D& p2,
                                                  const Vector3D& p3);

/// Takes those corners onto multiples of q0 to q3.
[[nodiscard]] Matrix3x3 projectiveBasisToPoints(const Vector3D& q0, const Vector3D& q1, const Vector3D& q2,
                                                const Vector3D& q3);

/// Takes each model point onto a multiple of its ray. It is the plain product of the two bases, neither scaled nor
/// given a sign.
[[nodiscard]] Matrix3x3 homographyFromFourCorrespondences(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                                          const PointCorrespondence& c2, const PointCorrespondence& c3);

/// Returns the map that takes the box around the points' x and y onto [-1, 1]², and applies it to them.
Matrix3x3 normaliseFourPoints(Vector3D& p0, Vector3D& p1, Vector3D& p2, Vector3D& p3);

/// The same homography up to scale, constructed on normalised points, which are left in the correspondences. It is
/// meant for points with z = 1 whose rays span a box of less than 4 · 10⁶ in area; a larger one counts as singular.
[[nodiscard]] Matrix3x3 normalisedHomographyFromFourCorrespondences(PointCorrespondence& c0, PointCorrespondence& c1,
                                                                    PointCorrespondence& c2, PointCorrespondence& c3);

}  // namespace kelm
