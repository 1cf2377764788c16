/*
 * Turns three ray-to-point correspondences into camera poses. Each candidate triple of squared
 * distances is trilaterated to a camera centre, and the rotation follows from the rays and the
 * directions from that centre to the points. Poses that pass the bound and the final checks gather
 * in a list sorted by key, which is copied out at the end. The prior shares its storage with the
 * results, so it has to be read before that copy.
 */
#include "pose/solvers/ThreePointPose.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/SmallVector.h"
#include "pose/geometry/CorrespondenceChecks.h"
#include "pose/geometry/Rotations.h"
#include "pose/solvers/ThreePointDistances.h"

namespace kelm {
namespace {

struct KeyedPose {
    Matrix4x4 pose;
    // Squared distance of the camera centre from the prior's, or 0 without a bound, which leaves
    // the poses in the order of their candidates.
    float key = 0.0f;
};

using KeyedPoses = SmallVector<KeyedPose, std::tuple_size_v<PoseSolutions>>;

bool poseSortKeyLess(const KeyedPose& a, const KeyedPose& b) {
    return a.key < b.key;
}

/// Poses with equal keys stay in the order of their arrival.
void insertSorted(KeyedPoses& poses, const KeyedPose& pose) {
    poses.push_back(pose);
    KeyedPose* const last = poses.end() - 1;
    // All before `last` is sorted already. A new key of 1 among 1 and 4 goes to the slot of the 4,
    // and the 4 moves up by one.
    std::rotate(std::upper_bound(poses.begin(), last, pose, poseSortKeyLess), last, poses.end());
}

Matrix3x3 unitColumns(const Vector3D& a, const Vector3D& b, const Vector3D& c) {
    return Matrix3x3::fromColumns(a.normalized(), b.normalized(), c.normalized());
}

}  // namespace

int solvePoseThreePoints(const PointCorrespondence& c0, const PointCorrespondence& c1, const PointCorrespondence& c2,
                         PoseSolutions& poses, float maxTranslation2) {
    // A model point with z = 0 makes the product NaN, and such a triangle is still worth solving.
    if (triangleAreaProduct(c0, c1, c2) < kMinTriangleAreaProduct) return 0;
    return p3pSolve(c0, c1, c2, poses, maxTranslation2);
}

int p3pSolve(const PointCorrespondence& c0, const PointCorrespondence& c1, const PointCorrespondence& c2,
             PoseSolutions& poses, float maxTranslation2) {
    const Matrix3x3 rays = unitColumns(c0.ray, c1.ray, c2.ray);
    if (rays(2, 0) <= 0.0f || rays(2, 1) <= 0.0f || rays(2, 2) <= 0.0f) return 0;

    const std::array<Vector3D, 3> points = {c0.model, c1.model, c2.model};
    const bool isBounded = maxTranslation2 > 0.0f;
    const Vector3D reference = isBounded ? cameraCentre(poses[0]) : Vector3D();

    KeyedPoses found;
    for (const SquaredDistances& distances2 : p3pDistanceCandidates(c0, c1, c2)) {
        const std::optional<Vector3D> centre = trilaterateCameraCentre(points, distances2, reference);
        if (!centre) continue;

        const float translation2 = isBounded ? (*centre - reference).squaredLength() : 0.0f;
        // Written as a negation so that a NaN distance is dropped too.
        if (isBounded && !(translation2 < maxTranslation2)) continue;

        const Matrix3x3 directions = unitColumns(points[0] - *centre, points[1] - *centre, points[2] - *centre);
        // R takes each unit direction D to its unit ray, R D = rays, hence R = rays D⁻¹. The
        // centre C must map to zero, hence t = -R C.
        const Matrix3x3 rotation = rays * directions.inverse();
        const Matrix4x4 pose(rotation, -(rotation * *centre));
        if (isOrthonormal(rotation) && isFinite(pose)) insertSorted(found, {pose, translation2});
    }

    std::transform(found.begin(), found.end(), poses.begin(), [](const KeyedPose& keyed) { return keyed.pose; });
    return static_cast<int>(found.size());
}

}  // namespace kelm
