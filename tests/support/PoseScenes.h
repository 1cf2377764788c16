#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"
#include "support/Geometry.h"
#include "support/TestRandom.h"

/// Synthetic correspondences with a known answer. Poses map model to camera coordinates, and targets lie around
/// (0, 0, 1), planar ones in the plane z = 1.
namespace kelm::test {

/// How a camera sees a target, with angles in radians. The default is the identity pose.
struct TargetView {
    float depth = 1;          ///< Of the target's centre.
    float roll = 0;           ///< About the target's normal.
    float tilt = 0;           ///< Of that normal, away from the optical axis.
    float tiltDirection = 0;  ///< The angle from the camera's x axis to the axis of the tilt.
    Vector2D offset{};        ///< Where the centre appears, in normalised image coordinates.
};

/// As in `plantedPose({.depth = 3, .tilt = 0.4f})`.
inline Matrix4x4 plantedPose(const TargetView& view) {
    const Vector3D tiltAxis(std::cos(view.tiltDirection), std::sin(view.tiltDirection), 0);
    const Matrix3x3 rotation = referenceRotation(tiltAxis, view.tilt) * referenceRotation({0, 0, 1}, view.roll);
    return {rotation, Vector3D(view.offset, 1) * view.depth - rotation.column(2)};
}

/// The ray, with z = 1, on which the camera sees a model point.
inline Vector3D projectedRay(const Matrix4x4& pose, const Vector3D& point) {
    return {pose.transformPoint(point).toVector2D(), 1};
}

/// Pairs each point with its exact ray.
inline std::vector<PointCorrespondence> observe(const Matrix4x4& pose, const std::vector<Vector3D>& points) {
    std::vector<PointCorrespondence> correspondences;
    for (const Vector3D& point : points) correspondences.push_back({point, projectedRay(pose, point)});
    return correspondences;
}

/// The corners of a centred target of width 1, clockwise in the image from the top left.
inline std::vector<Vector3D> targetCorners(float height = 1) {
    return {{-0.5f, -height / 2, 1}, {0.5f, -height / 2, 1}, {0.5f, height / 2, 1}, {-0.5f, height / 2, 1}};
}

/// Points within ±0.5 in x and y, and within ±`relief` of the plane z = 1.
inline std::vector<Vector3D> targetPoints(TestRandom& random, int count, float relief = 0) {
    std::vector<Vector3D> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(
            {random.uniform(-0.5f, 0.5f), random.uniform(-0.5f, 0.5f), 1 + random.uniform(-relief, relief)});
    }
    return points;
}

/// Moves every ray to the nearest pixel of a camera whose focal length is `focalLength` pixels.
inline void roundToPixels(std::span<PointCorrespondence> correspondences, float focalLength) {
    for (PointCorrespondence& c : correspondences) {
        c.ray.x = std::round(c.ray.x * focalLength) / focalLength;
        c.ray.y = std::round(c.ray.y * focalLength) / focalLength;
    }
}

/// Moves the rays of `count` correspondences, chosen at random, by 0.3 to 0.6: beyond the default threshold of every
/// calculator. Returns a flag for each correspondence, true where it was left alone.
inline std::vector<bool> plantOutliers(TestRandom& random, std::span<PointCorrespondence> correspondences, int count) {
    std::vector<uint8_t> isInlier(correspondences.size(), 1);
    std::fill_n(isInlier.begin(), count, 0);
    random.shuffle(isInlier);
    for (size_t i = 0; i < correspondences.size(); ++i) {
        if (isInlier[i]) continue;
        const float angle = random.uniform(0, 2 * std::numbers::pi_v<float>);
        correspondences[i].ray += Vector3D(std::cos(angle), std::sin(angle), 0) * random.uniform(0.3f, 0.6f);
    }
    return {isInlier.begin(), isInlier.end()};
}

struct SceneOptions {
    int count = 30;
    int outliers = 0;  ///< How many of `count`.
    float relief = 0;  ///< 0 for a planar target.
    float noise = 0;   ///< The standard deviation of each image coordinate.
    uint64_t seed = 1;
};

struct PoseScene {
    Matrix4x4 pose;
    std::vector<PointCorrespondence> correspondences;
    std::vector<bool> inliers;
    int inlierCount = 0;
    /// A ranking that favours the inliers but mixes some outliers in among them.
    std::vector<int32_t> quality;
};

/// As in `makePoseScene(pose, {.count = 40, .outliers = 12})`.
inline PoseScene makePoseScene(const Matrix4x4& pose, const SceneOptions& options = {}) {
    TestRandom random(options.seed);
    PoseScene scene;
    scene.pose = pose;
    scene.correspondences = observe(pose, targetPoints(random, options.count, options.relief));
    for (PointCorrespondence& c : scene.correspondences) {
        c.ray += Vector3D{random.normal(0, options.noise), random.normal(0, options.noise), 0};
    }
    scene.inliers = plantOutliers(random, scene.correspondences, options.outliers);
    scene.inlierCount = options.count - options.outliers;
    for (const bool isInlier : scene.inliers) scene.quality.push_back(random.integer(0, 100) + (isInlier ? 0 : 50));
    return scene;
}

/// The largest distance, in normalised image coordinates, from a ray to the projection of its model point. Infinite
/// when a point is not in front of the camera or a distance is NaN.
inline float maxReprojectionError(const Matrix4x4& pose, std::span<const PointCorrespondence> correspondences) {
    float largest = 0;
    for (const PointCorrespondence& c : correspondences) {
        const Vector3D point = pose.transformPoint(c.model);
        const float error = (point.toVector2D() - c.ray.toVector2D()).length();
        if (!(point.z > 0) || std::isnan(error)) return std::numeric_limits<float>::infinity();
        largest = std::max(largest, error);
    }
    return largest;
}

/// The depth of the target's centre.
inline float targetDepth(const Matrix4x4& pose) {
    return pose.transformPoint({0, 0, 1}).z;
}

}  // namespace kelm::test
