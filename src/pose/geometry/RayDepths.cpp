/*
 * Finds where a direction `a` from the first camera and a ray `r` from the second meet, given the
 * pose that maps first to second coordinates. Most of it rests on `disparity`, which is linear in
 * each argument and vanishes for parallel vectors, so that an unknown depth drops out of λ R a + t
 * = μ r. Depths are found from one coordinate, from two by least squares, or by fitting a free
 * point to both rays. The front tests reuse the one-coordinate solution, while the closest
 * approach solves for the two line parameters directly.
 */
#include "pose/geometry/RayDepths.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelm {
namespace {

/// The x and y of u / u.z - v / v.z, times both z: zero for vectors that point to the same image point.
Vector2D disparity(const Vector3D& u, const Vector3D& v) {
    return u.xy() * v.z - v.xy() * u.z;
}

struct Depths {
    float lambda;
    float mu;
};

/// Solves λ d + t = μ r in z and one other coordinate.
std::optional<Depths> solveDepths(const Vector3D& d, const Vector3D& t, const Vector3D& r) {
    constexpr double kMinDisparityX = 0.01;
    constexpr double kMinDisparityY = 0.001;
    const Vector2D k = disparity(r, d);
    // x is used as soon as it is large enough, even if y is larger. When neither is, the rays are
    // nearly parallel and fix no depth.
    const int axis = std::abs(k.x) >= kMinDisparityX ? 0 : 1;
    if (axis == 1 && std::abs(k.y) < kMinDisparityY) return std::nullopt;
    return Depths{disparity(t, r)[axis] / k[axis], disparity(t, d)[axis] / k[axis]};
}

}  // namespace

bool depthAlongDirection(const PointCorrespondence& correspondence, const Matrix4x4& pose, Vector3D& point) {
    const auto& [a, r] = correspondence;
    const std::optional<Depths> depths = solveDepths(pose.upper3x3() * a, pose.translation(), r);
    if (!depths) return false;

    // Written before the sign test, so `point` is changed even when the result is false for lying
    // behind the first camera.
    point = depths->lambda * a;
    return point.z > 0.0f;
}

bool depthAlongDirectionLeastSquares(const PointCorrespondence& correspondence, const Matrix4x4& pose,
                                     Vector3D& point) {
    constexpr double kMinDisparity2 = 0.01;
    const auto& [a, r] = correspondence;
    const Vector3D k(disparity(r, pose.upper3x3() * a), 0.0f);
    // A squared length: the limit of 0.01 asks for a disparity of at least 0.1.
    const double disparity2 = k.preciseDot(k);
    if (disparity2 < kMinDisparity2) return false;

    point = static_cast<float>(k.preciseDot({disparity(pose.translation(), r), 0.0f}) / disparity2) * a;
    return point.z > 0.0f;
}

bool pointOnDirectionAndRay(const PointCorrespondence& correspondence, const Matrix4x4& pose, Vector3D& point) {
    constexpr float kMinDeterminant = 0.001f;
    const auto& [a, r] = correspondence;
    const Matrix3x3 rotation = pose.upper3x3();

    // The normal equations of disparity(p, a) = 0 and disparity(R p, r) = disparity(r, t).
    Matrix3x3 normal = Matrix3x3::zero();
    Vector3D rightSide;
    for (int axis = 0; axis < 2; ++axis) {
        // As a row times p this is a.z p[axis] - a[axis] p.z, the disparity of p and a. Its right
        // side is zero, so it adds to the matrix alone.
        Vector3D onDirection(0.0f, 0.0f, -a[axis]);
        onDirection[axis] = a.z;
        const Vector3D onRay = r.z * rotation.row(axis) - r[axis] * rotation.row(2);
        normal += Matrix3x3::outerProduct(onDirection, onDirection) + Matrix3x3::outerProduct(onRay, onRay);
        rightSide += onRay * disparity(r, pose.translation())[axis];
    }
    // The determinant grows with the lengths of a and r, so the limit depends on how the rays are
    // scaled.
    if (std::abs(normal.determinant()) < kMinDeterminant) return false;

    point = normal.inverse() * rightSide;
    return point.z > 0.0f;
}

bool isInFrontOfBothViews(const PointCorrespondence& correspondence, const Matrix3x3& rotation,
                          const Vector3D& translation) {
    constexpr double kMinDepth = 0.001;
    const auto& [a, r] = correspondence;
    const std::optional<Depths> depths = solveDepths(rotation * a, translation, r);
    // A pair without usable depths passes: nearly parallel rays are no evidence against the pose.
    // Otherwise λ and μ are turned into depths by the z of their vectors.
    return !depths || (a.z * depths->lambda > kMinDepth && r.z * depths->mu > kMinDepth);
}

bool isInFrontOfBothViews(const PointCorrespondence& correspondence, const Matrix4x4& pose) {
    return isInFrontOfBothViews(correspondence, pose.upper3x3(), pose.translation());
}

// True for an empty set.
bool allInFrontOfBothViews(std::span<const PointCorrespondence> correspondences, const Matrix3x3& rotation,
                           const Vector3D& translation) {
    return std::all_of(correspondences.begin(), correspondences.end(),
                       [&](const PointCorrespondence& c) { return isInFrontOfBothViews(c, rotation, translation); });
}

bool allInFrontOfBothViews(std::span<const PointCorrespondence> correspondences, const Matrix4x4& pose) {
    return allInFrontOfBothViews(correspondences, pose.upper3x3(), pose.translation());
}

ClosestApproach rayClosestApproach(const Vector3D& direction0, const Vector3D& direction1, const Matrix4x4& pose) {
    constexpr float kMinDeterminant = 1e-7f;
    const Vector3D t = pose.translation();
    const Vector3D turned = pose.upper3x3() * direction0;
    const float mixed = turned.dot(direction1);
    // Equals -|turned × direction1|², so it is never positive apart from rounding and vanishes for
    // parallel lines. Those get parameters 0 and the squared distance between the camera centres.
    const float determinant = mixed * mixed - turned.squaredLength() * direction1.squaredLength();
    if (std::abs(determinant) < kMinDeterminant) return {0.0f, 0.0f, t.squaredLength()};

    // Cramer's rule for the minimum of |t + s turned - u direction1|². With turned = (0, 0, 1), t
    // = (1, 0, 0), direction1 = (1, 0, 2) the determinant is 4 - 5 = -1, s = 2, u = 1 and the
    // distance is 0. Either parameter may be negative, as these are whole lines.
    const float s = (t.dot(turned) * direction1.squaredLength() - t.dot(direction1) * mixed) / determinant;
    const float u = (t.dot(turned) * mixed - t.dot(direction1) * turned.squaredLength()) / determinant;
    return {s, u, (t + s * turned - u * direction1).squaredLength()};
}

}  // namespace kelm
