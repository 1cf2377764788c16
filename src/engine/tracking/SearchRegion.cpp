/*
 * Carries a search region from frame to frame: corners held in normalised coordinates are shifted
 * with the image, then turned into pixels, clipped and checked for size. Regions with a tracking
 * transform and relative ones take this path; for others only the pixel rectangle is clipped.
 */
#include "engine/tracking/SearchRegion.h"

#include <algorithm>
#include <memory>

#include "pose/calculators/SimilarityTransformation.h"

namespace kelm {
namespace {

constexpr int kMaxSearchRegionSide = 400;

bool isHeldByCorners(const ImageRegion& region) {
    return hasTracking(region) || region.relative;
}

}  // namespace

void setTracking(ImageRegion& region, bool on) {
    // Cleared even if the transform stays, so the region is ignored by `shift` and `project` until
    // its corners are set and it is marked valid again.
    region.valid = false;
    if (!on) {
        region.tracker.reset();
    } else if (!region.tracker) {
        region.tracker = std::make_unique<SimilarityTransformation>(SimilarityTransformation::Algorithm::OnePoint);
    }
}

SimilarityTransformation* trackingTransform(ImageRegion& region) {
    return dynamic_cast<SimilarityTransformation*>(region.tracker.get());
}

void shift(ImageRegion& region, const Vector2D& offset) {
    if (!region.valid || !isHeldByCorners(region)) return;
    for (Vector2D& corner : region.corners) corner += offset;
}

Rect projectedCorners(const ImageRegion& region, const Camera& camera) {
    const Vector2D first = (camera.calibrationMatrix() * Vector3D(region.corners[0], 1.0f)).toVector2D();
    const Vector2D last = (camera.calibrationMatrix() * Vector3D(region.corners[1], 1.0f)).toVector2D();
    return isFinite(first) && isFinite(last) ? Rect(Point2D::truncated(first), Point2D::truncated(last)) : Rect();
}

void project(ImageRegion& region, const Camera& camera) {
    const auto [width, height] = camera.imageSize();
    if (!isHeldByCorners(region)) return region.clip(width, height);
    if (!region.valid) return;

    region.rect = projectedCorners(region, camera);
    region.clip(width, height);

    const int limit = std::min(width / 2, kMaxSearchRegionSide);
    // In an image 640 pixels wide the limit is min(320, 400) = 320, so a side of 319 passes and
    // one of 320 fails.
    const auto isUseful = [limit](int side) { return kMinSearchRegionSide <= side && side < limit; };
    // The sides are measured after clipping, so a region that has mostly left the image fails too.
    // Later calls return early for it and do not revive it.
    region.valid = isUseful(region.rect.width()) && isUseful(region.rect.height());
}

void projectWithSize(ImageRegion& region, int width, int height, float focalFactor) {
    project(region, Camera(static_cast<float>(width), static_cast<float>(height), focalFactor));
}

}  // namespace kelm
