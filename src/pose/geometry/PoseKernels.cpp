/*
 * Small tests and repairs around a pose: selecting the correspondences that fit one, judging the
 * shape of an image triangle, and making a pose matrix orthonormal. The first two leave their
 * inputs unchanged, and the last changes its matrix only on success.
 */
#include "pose/geometry/PoseKernels.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelm {

bool agreesWithPose(const PointCorrespondence& correspondence, const Matrix4x4& pose) {
    constexpr double kMaxDistance = 0.001;
    const Vector3D point = pose.transformPoint(correspondence.ray);
    // The divided point has z = 1, so `model` must be scaled to z = 1 as well or its z adds to the
    // distance.
    return (point / point.z - correspondence.model).length() < kMaxDistance;
}

// `correspondences` must not view the elements of `agreeing`, which may reallocate while it grows.
void filterByPose(std::span<const PointCorrespondence> correspondences, const Matrix4x4& pose,
                  std::vector<PointCorrespondence>& agreeing) {
    std::copy_if(correspondences.begin(), correspondences.end(), std::back_inserter(agreeing),
                 [&](const PointCorrespondence& c) { return agreesWithPose(c, pose); });
}

bool isWellShapedTriangle(const Vector3D& p0, const Vector3D& p1, const Vector3D& p2, float limit0, float limit1,
                          float limit2) {
    constexpr float kMinArea = 1e-6f;
    const float area = std::abs(Matrix3x3::fromColumns(p0, p1, p2).determinant()) / 2;
    if (area < kMinArea) return false;

    const auto side2 = [](const Vector3D& a, const Vector3D& b) { return (a - b).xy().squaredLength(); };
    // With circumradius R = abc / (4 A), A R² is a²b²c² / (16 A). The corners (0, 0), (1, 0), (0,
    // 1) give 1 * 2 * 1 / (16 * 0.5) = 0.25.
    return side2(p0, p1) * side2(p1, p2) * side2(p2, p0) / (16 * area) <= std::min({limit0, limit1, limit2});
}

bool orthonormalizePoseMatrix(Matrix4x4& pose) {
    constexpr float kMinRemainder = 0.001f;
    // QR works from the first column on, so reversing the columns makes z the one whose direction
    // is kept.
    constexpr Matrix3x3 kReversal = Matrix3x3::fromRows({0, 0, 1}, {0, 1, 0}, {1, 0, 0});

    Vector3D signs;
    for (int i = 0; i < 3; ++i) signs[i] = pose(i, i) < 0.0f ? -1.0f : 1.0f;
    const auto [q, r] = (pose.upper3x3() * Matrix3x3::diagonal(signs) * kReversal).qr();

    Matrix3x3 triangle = kReversal * r * kReversal;
    for (int i = 0; i < 3; ++i) {
        // The diagonal holds what remains of a column once its share along those handled before is
        // removed. NaN fails here too.
        if (!(triangle(i, i) >= kMinRemainder)) return false;
        triangle(i, i) *= signs[i];
    }

    const Matrix4x4 result(q * kReversal, triangle.inverse() * pose.column(3).toVector3D());
    if (!isFinite(result)) return false;
    pose = result;
    return true;
}

}  // namespace kelm
