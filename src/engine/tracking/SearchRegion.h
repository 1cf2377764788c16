#pragma once

#include "features/ImageRegion.h"
#include "math/geometry/Camera.h"

/// A detector's search region as the engine uses it. One that is tracked or relative lives in normalised camera
/// coordinates, moves with the image, and becomes a pixel rectangle for each frame.
namespace kelm {

class SimilarityTransformation;

/// A region with a shorter side, in pixels, is not worth searching.
inline constexpr int kMinSearchRegionSide = 30;

/// Gives the region a tracking transform, unless it has one, or takes it away. Either way the region is not valid.
void setTracking(ImageRegion& region, bool on);

[[nodiscard]] inline bool hasTracking(const ImageRegion& region) {
    return region.tracker != nullptr;
}

/// What estimates how the tracked object has moved in the image; null unless `setTracking` made one.
[[nodiscard]] SimilarityTransformation* trackingTransform(ImageRegion& region);

/// Moves the corners of a valid region that is tracked or relative.
void shift(ImageRegion& region, const Vector2D& offset);

/// The pixels of the region's corners, truncated and kept within 16 bits. All zero if one of them is not finite.
[[nodiscard]] Rect projectedCorners(const ImageRegion& region, const Camera& camera);

/// Sets `rect` of a valid region that is tracked or relative from its corners, clipped to the image. It stays valid if
/// both sides are at least 30 pixels, and below 400 and half the image's width. Any other region is only clipped.
void project(ImageRegion& region, const Camera& camera);
void projectWithSize(ImageRegion& region, int width, int height, float focalFactor);

}  // namespace kelm
