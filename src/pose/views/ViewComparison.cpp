/*
 * Answers questions about camera views from their poses and geometry, without reading pixel
 * values. Some functions rank plane poses or test how much of a plane or of another view a camera
 * sees, by clipping polygons or intersecting half-planes. Others measure how far two cameras are
 * apart, and the last two carry matched features to another frame or onto a surface. They keep no
 * state between calls and share small helpers for relative motion, image share and feature lookup.
 */
#include "pose/views/ViewComparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "features/Frame.h"
#include "math/geometry/Line2D.h"
#include "math/shapes/PixelGeometry.h"
#include "math/surfaces/ContourSurface.h"
#include "pose/geometry/PlaneHomography.h"

namespace kelm {
namespace {

/// The viewing direction in model coordinates.
Vector3D opticalAxis(const Pose& pose) {
    // The camera's z axis is Rᵀ (0, 0, 1), which is the third row of R.
    return pose.rotationMatrix().row(2);
}

// For a point (x, y, 1) of the model plane, R X + t = x r₁ + y r₂ + (r₃ + t). The third column
// therefore holds r₃ + t, and taking off the normal r₃ leaves t. The first two columns are used as
// they are, so they must be orthogonal unit vectors for this to be a rotation.
Pose poseOfPlane(const Matrix3x3& plane) {
    const Vector3D normal = plane.column(0).cross(plane.column(1));
    return {Matrix3x3::fromColumns(plane.column(0), plane.column(1), normal), plane.column(2) - normal};
}

/// Whether the half-planes, bounded as a whole and with unit normals, have a corner in common.
bool halfPlanesMeet(std::span<const Line2D> lines) {
    constexpr float kMinSine = 0.001f;
    // A bounded region that is not empty has a corner where two of its boundary lines cross, so
    // testing the crossing of each pair against the other lines is enough.
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const Vector3D corner = lines[i].intersection(lines[j]);
            const auto holdsCorner = [&](const Line2D& line) {
                // The two lines through the corner are recognised by address and skipped, since
                // rounding could put the corner slightly outside them.
                return &line == &lines[i] || &line == &lines[j] || line.evaluate(corner.toVector2D()) >= 0.0f;
            };
            // For unit normals, z is the sine of the angle between the lines. Testing it first
            // rules out nearly parallel pairs before the division by z.
            if (std::abs(corner.z) > kMinSine && std::all_of(lines.begin(), lines.end(), holdsCorner)) return true;
        }
    }
    return false;
}

/// The share of the camera's image that a polygon of the model plane fills.
float imageShare(ContourSurface polygon, const Camera& camera) {
    const int pixelCount = camera.imageSize().width * camera.imageSize().height;
    if (pixelCount == 0) return 0.0f;

    // Clipping to the view comes before the projection, so that only the part inside the view cone
    // is turned into pixels. It changes the polygon, which is why that is passed by value.
    polygon.clipByContourCone(ContourSurface(camera));
    ContourSurface pixels;
    for (const Vector3D& point : polygon.points()) {
        pixels.addPoint({(camera.calibrationMatrix() * camera.pose().transformPoint(point)).toVector2D(), 1.0f});
    }
    return pixels.signedArea() / static_cast<float>(pixelCount);
}

/// From the coordinates of camera `a` to those of camera `b`.
Matrix4x4 motionBetween(const Matrix4x4& a, const Matrix4x4& b) {
    return b * a.inverse();
}

/// Null for a match that is not active.
const FeaturePoint* matchedFeature(const MatchRecord& match, const Frame& frame) {
    return match.isActive() ? match.queryFeature(frame.features()) : nullptr;
}

}  // namespace

bool isBetterPlanePose(const Pose& held, const Pose& candidate, const Vector3D& direction) {
    constexpr float kGoodAlignment = 0.9f;
    constexpr float kGoodDistance2 = 0.04f;

    // The absolute value treats looking along the direction and against it alike.
    const float alignment = std::abs(opticalAxis(held).dot(direction));
    const float distance2 = held.translation().squaredLength();
    // A held pose within about 26° of the direction and with a translation shorter than 0.2 stays,
    // even if the candidate is better still.
    if (alignment > kGoodAlignment && distance2 < kGoodDistance2) return false;
    // The candidate must align strictly better without a longer translation, so a tie in alignment
    // keeps the held pose.
    return std::abs(opticalAxis(candidate).dot(direction)) > alignment &&
           candidate.translation().squaredLength() <= distance2;
}

bool isBetterPlaneCandidate(const Matrix3x3& held, const Matrix3x3& candidate, const Vector3D& direction) {
    return isBetterPlanePose(poseOfPlane(held), poseOfPlane(candidate), direction);
}

bool planeRectVisible(const Pose& pose, int width, int height) {
    if (width <= 0) return false;
    const float aspect = static_cast<float>(height) / static_cast<float>(width);

    // If H takes plane points to image points, the image line l pulls back to the plane line Hᵀ l.
    const Matrix3x3 imageLineToPlane = modelPlaneHomography(pose.toMatrix4x4()).transpose();
    const auto viewEdge = [&](float a, float b, float c) {
        const Vector3D line = imageLineToPlane * Vector3D(a, b, c);
        // `halfPlanesMeet` needs unit normals. The divisor is positive, so the inner side of the
        // edge stays the same.
        return Line2D(line / line.xy().length());
    };
    // Four image edges, pulled back to the plane, then the four sides of the plane's rectangle,
    // which keep the whole bounded. Both span ±0.5 in x and ±aspect / 2 in y: for 640 × 480 the
    // edge 2y + 0.75 ≥ 0 means y ≥ -0.375.
    const std::array lines = {
        viewEdge(0, 2, aspect), viewEdge(2, 0, 1),   viewEdge(0, -2, aspect),  viewEdge(-2, 0, 1),
        Line2D(1, 0, 0.5f),     Line2D(-1, 0, 0.5f), Line2D(0, 1, aspect / 2), Line2D(0, -1, aspect / 2),
    };
    return halfPlanesMeet(lines);
}

float planeRectVisibleRatio(const Camera& camera, float halfHeight) {
    return imageShare(ContourSurface(Matrix3x3::identity(), halfHeight), camera);
}

float cameraViewOverlap(const Camera& a, const Camera& b) {
    if (a.pose() == b.pose()) return 1.0f;
    ContourSurface overlap(b);
    overlap.clipByContourCone(ContourSurface(a));
    return overlap.signedArea();
}

float cameraViewOverlapRatio(const Camera& a, const Camera& b) {
    // The share is that of the image of `b`, so swapping the cameras can change the result.
    return a.pose() == b.pose() ? 1.0f : imageShare(ContourSurface(a), b);
}

float opticalAxisOffset(const Matrix4x4& a, const Matrix4x4& b) {
    const Matrix4x4 motion = motionBetween(a, b);
    const Vector3D centre = motion.translation();
    const Vector3D axis = motion.column(2).xyz();
    // Follows the axis of `a`, in the coordinates of `b`, to depth 1 and measures how far from the
    // axis of `b` it arrives. From a centre at the origin, the axis (0.6, 0, 0.8) is stretched by
    // 1.25 and gives 0.75.
    return (centre.xy() + axis.xy() * ((1.0f - centre.z) / axis.z)).length();
}

float cameraCentreDistance(const Matrix4x4& a, const Matrix4x4& b) {
    return motionBetween(a, b).translation().length();
}

bool viewsDiffer(const Pose& a, const Pose& b, float maxDistance, float minCos) {
    // `minCos` is the cosine of the largest angle that still counts as the same view; a wider
    // angle decides without looking at the distance.
    if (opticalAxis(a).dot(opticalAxis(b)) < minCos) return true;
    return motionBetween(a.toMatrix4x4(), b.toMatrix4x4()).translation().squaredLength() > maxDistance * maxDistance;
}

int countTransferredMatches(std::span<const MatchRecord> matches, const Frame* target, const Frame* source,
                            int slotId) {
    if (target == nullptr || source == nullptr) return 0;
    const PoseSlot* from = source->findPose(slotId);
    const PoseSlot* to = target->findPose(target->dominantPoseId());
    if (from == nullptr || to == nullptr) return 0;

    // Applied from the right: from the source image back to the model plane, then into the target
    // image by its dominant pose.
    const Matrix3x3 transfer = to->homography * from->inverseHomography;
    return static_cast<int>(std::count_if(matches.begin(), matches.end(), [&](const MatchRecord& match) {
        const FeaturePoint* feature = matchedFeature(match, *source);
        return feature != nullptr && target->containsPoint(core::transformPoint16(transfer, feature->position()), 0);
    }));
}

bool hasMatchesOnSurface(std::span<const MatchRecord> matches, const Frame& frame, int slotId, int minCount) {
    const PoseSlot* slot = frame.findPose(slotId);
    if (slot == nullptr || slot->surface == nullptr) return false;

    int hits = 0;
    for (const MatchRecord& match : matches) {
        const FeaturePoint* feature = matchedFeature(match, frame);
        if (feature == nullptr) continue;
        const Vector2D imagePoint = frame.camera().pixelRay(feature->position()).toVector2D();
        // Stops as soon as enough features hit. The count is compared only after a hit, so even a
        // `minCount` of 0 needs one.
        if (slot->surface->isHitByRay(imagePoint, slot->pose) && ++hits >= minCount) return true;
    }
    return false;
}

}  // namespace kelm
