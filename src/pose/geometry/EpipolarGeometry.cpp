/*
 * Converts between a relative pose and its essential matrix, and recovers singular vectors and
 * scene points from them. The work is done with cross products of rows, lines and points, except
 * for the general rank correction, which takes a full decomposition. Each function depends on its
 * arguments alone.
 */
#include "pose/geometry/EpipolarGeometry.h"

namespace kelm {
namespace {

/// The cyclic permutation P for which the first two rows of Pᵀ M P are the pair that spans the largest area.
Matrix3x3 bestConditionedOrder(const Matrix3x3& m) {
    constexpr Matrix3x3 kShift = Matrix3x3::fromRows({0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    // The cross product of two rows gives the null vector of a rank 2 matrix, and it is most
    // accurate for the pair with the largest area.
    const auto area2 = [&](int i, int j) { return m.row(i).cross(m.row(j)).squaredLength(); };
    if (area2(2, 0) > area2(0, 1) && area2(2, 0) > area2(1, 2)) return kShift;
    return area2(1, 2) > area2(0, 1) ? kShift.transpose() : Matrix3x3::identity();
}

// Joins the point to the point at infinity in the direction of the line's normal. For the line x =
// 2, (1, 0, -2), and the point (5, 3, 1) this gives (0, 1, -3), the line y = 3.
Vector3D perpendicularThrough(const Vector3D& line, const Vector3D& point) {
    return point.cross({line.xy(), 0.0f});
}

}  // namespace

std::optional<Matrix3x3> essentialFromPose(const Matrix4x4& pose) {
    constexpr float kMinBaseline2 = 1e-6f;
    const Vector3D translation = pose.translation();
    // The negated comparison also turns away a NaN translation.
    if (!(translation.squaredLength() >= kMinBaseline2)) return std::nullopt;
    return Matrix3x3::skew(translation.normalized()) * pose.upper3x3();
}

EssentialFactors decomposeEssential(const Matrix3x3& essential) {
    const Matrix3x3 order = bestConditionedOrder(essential);
    const Matrix3x3 m = order.transpose() * essential * order;

    const Vector3D vc = m.row(0).cross(m.row(1)).normalized();
    const Vector3D va = m.row(0).normalized();
    const Vector3D vb = vc.cross(va);
    const Vector3D ua = (m * va).normalized();
    const Vector3D ub = (m * vb).normalized();
    // `order` undoes the permutation of rows and columns. Being cyclic it has determinant 1, so it
    // keeps the handedness of the factors.
    return {order * Matrix3x3::fromColumns(ua, ub, ua.cross(ub)), order * Matrix3x3::fromColumns(va, vb, vc)};
}

Vector4D triangulateCorrespondence(const PointCorrespondence& correspondence, const Matrix4x4& pose) {
    const auto& [x1, x2] = correspondence;
    const Matrix3x3 essential = Matrix3x3::skew(pose.translation()) * pose.upper3x3();

    const Vector3D firstLine = essential.transpose() * x2;
    const Vector3D firstRay = firstLine.cross(perpendicularThrough(firstLine, x1));

    // The second camera sees this plane as the line through x₂ across the epipolar line.
    const Vector4D plane = pose.transpose() * Vector4D(perpendicularThrough(essential * x1, x2), 0.0f);
    // The ray scaled by λ meets the plane where λ n · ray + w = 0. Keeping numerator and
    // denominator apart avoids a division, so a point at infinity simply gets a fourth component
    // of 0.
    return {plane.w * firstRay, -plane.xyz().dot(firstRay)};
}

Vector3D enforceRankTwo(Matrix3x3& m) {
    const auto [u, s, v] = m.svd();
    m = u * Matrix3x3::diagonal({s.xy(), 0.0f}) * v.transpose();
    return v.column(2);
}

}  // namespace kelm
