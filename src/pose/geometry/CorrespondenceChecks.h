#pragma once

#include <array>
#include <span>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"

/// What the calculators check before they trust a sample. The winding tests compare the plane points (x / z, y / z) of
/// the model points with those of the rays.
namespace kelm {

/// Twice the signed area of the model triangle times twice that of its image: negative when the image is mirrored,
/// near 0 when either triangle is degenerate.
[[nodiscard]] float triangleAreaProduct(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                        const PointCorrespondence& c2);

/// The area product that separates a triangle which keeps its winding from one that is degenerate or mirrored.
inline constexpr float kMinTriangleAreaProduct = 1e-6f;

[[nodiscard]] bool sameTriangleWinding(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                       const PointCorrespondence& c2);

/// Whether all four triangles have an area product above 0.001, so that a homography through the points does not fold
/// the plane between them.
[[nodiscard]] bool preservesOrientation(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                        const PointCorrespondence& c2, const PointCorrespondence& c3);

/// `preservesOrientation` of four homogeneous points and their images under `homography`.
[[nodiscard]] bool homographyPreservesOrientation(const Matrix3x3& homography, const std::array<Vector3D, 4>& points);

/// Whether every triangle of the set keeps its winding: by the margins above for three and four points, by any margin
/// for more.
[[nodiscard]] bool preservesPointOrder(std::span<const PointCorrespondence> correspondences);

/// Where the x and y of the model points and of the rays lie, taken without division by z. A spread is the
/// root-mean-square distance from the centroid.
struct CorrespondenceSpread {
    Vector2D modelCentroid;
    float modelSpread = 0.0f;
    Vector2D imageCentroid;
    float imageSpread = 0.0f;
};

/// Fills `spread`, unless the set is empty. True when neither the model points nor the image points are close to a
/// line: their variance exceeds 0.0005 in every direction.
[[nodiscard]] bool correspondenceSpread(std::span<const PointCorrespondence> correspondences,
                                        CorrespondenceSpread& spread);

/// Whether the set is degenerate for a pose: fewer than three model points, the first two coincident, or another on
/// the line through those two in the x-y plane, each to within 0.001.
[[nodiscard]] bool pointsHaveCollinearTriple(std::span<const PointCorrespondence> correspondences);

}  // namespace kelm
