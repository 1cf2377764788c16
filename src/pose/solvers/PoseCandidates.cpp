/*
 * Filters the poses a solver proposes, with checks of the pose itself first and then of every
 * point and line of the sample, and appends the survivors to the caller's array.
 */
#include "pose/solvers/PoseCandidates.h"

#include <algorithm>
#include <cmath>

#include "pose/geometry/Rotations.h"

namespace kelm {
namespace {

constexpr float kMaxSine = 0.001f;

bool fits(const Matrix4x4& pose, const PointCorrespondence& point) {
    return pose.transformPoint(point.model).normalized().cross(point.ray.normalized()).length() < kMaxSine;
}

bool fits(const Matrix4x4& pose, const LineCorrespondence& line) {
    const Vector3D normal = line.planeNormal();
    Line3D inCamera = line.model;
    inCamera.transform(pose);
    // Both are scaled to unit length, so the products are sines of angles to the plane, whatever
    // the distance.
    return std::abs(normal.dot(inCamera.point.normalized())) < kMaxSine &&
           std::abs(normal.dot(inCamera.direction.normalized())) < kMaxSine;
}

}  // namespace

void PoseCandidates::offer(const Matrix4x4& pose) {
    constexpr float kTargetPlaneZ = 1.0f;
    if (!isFinite(pose) || !isOrthonormal(pose.upper3x3()) || cameraCentre(pose).z > kTargetPlaneZ) return;

    const auto isMet = [&](const auto& correspondence) { return fits(pose, correspondence); };
    if (!std::all_of(points_.begin(), points_.end(), isMet) || !std::all_of(lines_.begin(), lines_.end(), isMet))
        return;
    // Once the array is full, further poses are dropped.
    if (count_ < std::ssize(solutions_)) solutions_[count_++] = pose;
}

}  // namespace kelm
