/*
 * Carries out the steps that need several parts of a module at once: choosing the map for a frame,
 * resetting, and reaching a map's detector. The free functions build on `detectorOf`, which turns
 * a missing map into a null that each of them passes on or ignores.
 */
#include "engine/tracking/ModuleContext.h"

namespace kelm {

bool ModuleContext::isSelectionFirm() const {
    constexpr float kFirmConfidence = 0.7f;
    // The reference fades rather than drops, so 0.9 stays firm over two commits without a
    // measurement (0.81, 0.729) and fails at the third (0.656).
    return selection() && selection()->referenceConfidence() > kFirmConfidence;
}

float ModuleContext::localizeFrame(Frame& frame, ModuleState as) {
    const bool recognizing = as == ModuleState::Localizing;
    LocalizingMap& map = recognizing ? *parts.localizer : *parts.tracker;

    // An object that is yet to be recognised may stand any way up; a plane or a rectangle is taken to lie as before.
    const bool gravityApplies = !recognizing || kind == ModuleKind::Plane || kind == ModuleKind::Rectangle;
    // Set anew on each call, because `hasRotation` changes with the gravity samples.
    map.poseCalculator().setUseReferenceDirections(gravityApplies && options.useGravitySensor && targets.hasRotation());
    return map.localize(frame, targets);
}

void ModuleContext::reset() {
    targets.resetAll();
    prediction.unreliable = true;
    if (parts.localizer) parts.localizer->setFrameDB(localizerFrameDB);
    if (parts.tracker) parts.tracker->setFrameDB(trackerFrameDB);
    // Comes after the tracker's own reset, so that the patch tracker gets the restored database
    // and not the one just dropped.
    if (parts.patchTracker) parts.patchTracker->setFrameDB(parts.tracker ? parts.tracker->frameDB() : nullptr);
    selectedTarget = kNoTarget;
}

bool hasViews(const Ref<LocalizingMap>& map) {
    return map && map->hasFrames();
}

FeatureDetector* detectorOf(const Ref<LocalizingMap>& map) {
    return map ? map->detector() : nullptr;
}

ImageRegion* searchRegionOf(const Ref<LocalizingMap>& map) {
    FeatureDetector* detector = detectorOf(map);
    return detector ? detector->region() : nullptr;
}

void invalidateSearchRegion(const Ref<LocalizingMap>& map) {
    if (ImageRegion* region = searchRegionOf(map)) region->valid = false;
}

FramePtr detectFrame(const Ref<LocalizingMap>& map, const ImagePtr& image, uint32_t frameId, int wanted) {
    FeatureDetector* detector = detectorOf(map);
    // Passing the detector itself selects another overload, so this is no recursion.
    return detector ? detectFrame(*detector, image, frameId, wanted) : nullptr;
}

FramePtr detectFrame(const Ref<LocalizingMap>& map, const ImagePtr& image, uint32_t frameId, int wanted,
                     const Camera& camera) {
    FeatureDetector* detector = detectorOf(map);
    return detector ? detectFrame(*detector, image, frameId, wanted, camera) : nullptr;
}

}  // namespace kelm
