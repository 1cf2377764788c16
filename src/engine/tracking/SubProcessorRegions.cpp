/*
 * Converts rectangles between the callers' units and the module's, to report where it searches or
 * focuses and to place a focus or a target. Reading multiplies by the focal factor and writing
 * divides by it, so both setters deal with a factor near zero first. They also reconfigure before
 * they look up the localizer or tracker, so that they work on the parts that are there afterwards.
 */
#include <algorithm>

#include "engine/tracking/SubProcessor.h"
#include "engine/tracking/steps/PlaneViews.h"

// Callers measure in image widths, and the module on the plane z = 1. The focal factor leads from here to there.
namespace kelm {
namespace {

constexpr float kMinFocalFactor = 0.001f;

Vector2D topLeftOf(const ViewRegion& region) {
    return {region[0], region[1]};
}

Vector2D bottomRightOf(const ViewRegion& region) {
    return {region[2], region[3]};
}

ViewRegion regionBetween(const Vector2D& topLeft, const Vector2D& bottomRight) {
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// All four corners are mapped, since a turned or tilted square can have its extremes at different
// ones. With an identity homography and a focal factor of 0.8 the corners land at -0.4 and 0.4,
// and the box is {-0.4, -0.4, 0.4, 0.4}.
ViewRegion boxAroundUnitSquare(const Matrix3x3& planeHomography, float focalFactor) {
    constexpr float kHalf = 0.5f;
    Vector2D least(kHalf, kHalf);
    Vector2D greatest(-kHalf, -kHalf);
    for (const float y : {-kHalf, kHalf}) {
        for (const float x : {-kHalf, kHalf}) {
            const Vector2D corner = (planeHomography * Vector3D(x, y, 1.0f)).toVector2D() * focalFactor;
            least = {std::min(least.x, corner.x), std::min(least.y, corner.y)};
            greatest = {std::max(greatest.x, corner.x), std::max(greatest.y, corner.y)};
        }
    }
    return regionBetween(least, greatest);
}

/// Null unless the module is localising with a detector that has one.
ImageRegion* focusRegionOf(const ModuleContext& module) {
    FeatureDetector* detector = detectorOf(module.parts.localizer);
    return detector && module.state == ModuleState::Localizing ? detector->secondaryRegion() : nullptr;
}

/// Nothing for a point that is not finite, and while the camera has no size.
std::optional<Point2D> pixelOf(const Vector2D& point, const Camera& camera) {
    const Vector3D ray(point / camera.focalFactor(), 1.0f);
    // The test is made on the calibrated point rather than on the input, so it also catches a
    // division by a zero focal factor and an overflow in the product, before anything is turned
    // into a pixel.
    if (!isFinite((camera.calibrationMatrix() * ray).toVector2D())) return std::nullopt;
    return camera.projectToPixel(ray);
}

}  // namespace

std::optional<ViewRegion> SubProcessor::suggestedRegion() const {
    const float focalFactor = context_.camera.focalFactor();
    const ImageRegion* search = searchRegionOf(context_.parts.localizer);
    // While localising, the answer is the detector's search region, if it is valid. While
    // tracking, only a barcode module with a selected target has one, taken from the target's
    // pose.
    if (context_.state == ModuleState::Localizing && search && search->valid) {
        return regionBetween(search->corners[0] * focalFactor, search->corners[1] * focalFactor);
    }
    if (context_.state == ModuleState::Tracking && context_.kind == ModuleKind::Barcode && context_.selection()) {
        return boxAroundUnitSquare(context_.selection()->planeHomography(), focalFactor);
    }
    return std::nullopt;
}

std::optional<ViewRegion> SubProcessor::focusRegion() const {
    const ImageRegion* focus = focusRegionOf(context_);
    if (!focus || !focus->valid) return std::nullopt;

    const Camera& camera = context_.camera;
    return regionBetween(camera.pixelRay(focus->rect.topLeft()).xy() * camera.focalFactor(),
                         camera.pixelRay(focus->rect.bottomRight()).xy() * camera.focalFactor());
}

bool SubProcessor::setFocusRegion(const ViewRegion& region) {
    if (context_.camera.focalFactor() < kMinFocalFactor) return false;
    reconfigureIfNeeded();

    // This points into the present localizer's detector, so it must not be fetched before the
    // reconfiguration above.
    ImageRegion* focus = focusRegionOf(context_);
    const std::optional<Point2D> topLeft = pixelOf(topLeftOf(region), context_.camera);
    const std::optional<Point2D> bottomRight = pixelOf(bottomRightOf(region), context_.camera);
    // Both corners must convert before the rectangle is written, so half a region is never set.
    if (!focus || !topLeft || !bottomRight) return false;

    focus->setPixelRect(*topLeft, *bottomRight);
    invalidateSearchRegion(context_.parts.localizer);
    return true;
}

bool SubProcessor::setTargetPosition(const ViewRegion& region) {
    if (name_ != kMovingTargetName) return false;
    reconfigureIfNeeded();
    if (!context_.parts.tracker) return false;

    const float focalFactor = context_.camera.focalFactor();
    // A factor below the minimum does not fail here, unlike in setFocusRegion: the region is then
    // used unscaled. Otherwise a factor of 0.8 takes an x of 0.4 to 0.5.
    const float scale = focalFactor >= kMinFocalFactor ? 1.0f / focalFactor : 1.0f;
    if (!showTargetToTracker(*context_.parts.tracker, moduleIndex_, topLeftOf(region) * scale,
                             bottomRightOf(region) * scale)) {
        return false;
    }
    // The state changes only once the tracker has been given the target, so a refused rectangle
    // does not start tracking.
    context_.state = ModuleState::Tracking;
    return true;
}

}  // namespace kelm
