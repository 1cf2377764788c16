#pragma once

#include <span>

#include "features/matching/MatchRecord.h"
#include "math/geometry/Camera.h"
#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Pose.h"
#include "math/geometry/Vectors.h"

/// Comparisons of views of the model plane z = 1. Poses map model to camera coordinates.
namespace kelm {

/// Whether `candidate` should replace `held`: its optical axis is closer to ±`direction` and its translation is no
/// longer. A held view whose axis has a cosine above 0.9 with the direction, and whose translation is shorter than 0.2,
/// is good enough and stays.
[[nodiscard]] bool isBetterPlanePose(const Pose& held, const Pose& candidate, const Vector3D& direction);

/// The same for views given as homographies [r₁ | r₂ | r₃ + t], at exactly that scale.
[[nodiscard]] bool isBetterPlaneCandidate(const Matrix3x3& held, const Matrix3x3& candidate, const Vector3D& direction);

/// Whether a camera with focal factor 1 and an image of this size sees any of the centred model rectangle of width 1
/// and the same shape. False without a width.
[[nodiscard]] bool planeRectVisible(const Pose& pose, int width, int height);

/// The share of the camera's image that the model rectangle [-0.5, 0.5] × [-halfHeight, halfHeight] fills; 0 for a
/// camera without a size.
[[nodiscard]] float planeRectVisibleRatio(const Camera& camera, float halfHeight);

/// The area of the model plane that both cameras see; 1 if their poses are equal.
[[nodiscard]] float cameraViewOverlap(const Camera& a, const Camera& b);

/// The share of the image of `b` that this area fills; 1 if the poses are equal, else 0 if `b` has no size.
[[nodiscard]] float cameraViewOverlapRatio(const Camera& a, const Camera& b);

/// How far from the optical axis of `b` that of `a` is where it reaches depth 1 for `b`. Not finite when the axes are
/// perpendicular.
[[nodiscard]] float opticalAxisOffset(const Matrix4x4& a, const Matrix4x4& b);

[[nodiscard]] float cameraCentreDistance(const Matrix4x4& a, const Matrix4x4& b);

/// Whether the cosine between the optical axes is below `minCos`, or the centres are more than `maxDistance` apart.
[[nodiscard]] bool viewsDiffer(const Pose& a, const Pose& b, float maxDistance, float minCos);

/// How many active matches have a query feature in `source` that lands inside `target` when it is carried from the
/// plane of the source's pose `slotId` to that of the target's dominant pose. 0 without a frame or its pose.
[[nodiscard]] int countTransferredMatches(std::span<const MatchRecord> matches, const Frame* target,
                                          const Frame* source, int slotId);

/// Whether at least `minCount` active matches, and at least one, have a query feature in `frame` that lies on the
/// surface of its pose `slotId`.
[[nodiscard]] bool hasMatchesOnSurface(std::span<const MatchRecord> matches, const Frame& frame, int slotId,
                                       int minCount);

}  // namespace kelm
