/*
 * Estimates how the view has moved from the reference image to the new frame, and carries the
 * targets of the active modules along before those modules search. The estimate spans the whole
 * way from the reference, so the part already made is taken off: baseShift holds it for shifts,
 * appliedMotion for poses. Targets move with the view or, if their module uses patch tracking, by
 * their own pixels where these disagree with it. Estimating a patch overwrites the predictor's
 * result, so whatever concerns the whole view has to be read beforehand.
 */
#include <cmath>
#include <utility>

#include "engine/ModuleEngine.h"
#include "engine/Patch.h"
#include "engine/figures/ImageFigure.h"
#include "image/filters/Measures.h"

namespace kelm {
namespace {

bool usesPatchTracking(const SubProcessor& module) {
    return module.getParam("UsePatchTracking").value_or(0) != 0;
}

/// Whether gravity says that the camera has turned since the previous frame.
bool hasTurned(const TargetSet& targets) {
    constexpr float kLeastTurn = 1e-6f;
    return targets.hasRotation() && std::abs(targets.rotation().w - 1.0f) >= kLeastTurn;
}

/// A predicted pose is trusted a little less than the one that it came from.
void setPredictedPose(TrackedTarget& target, const Pose& pose) {
    constexpr float kConfidenceKept = 0.95f;
    // The cut is taken from the reference confidence, which is handed on unchanged, so it does not
    // compound over a run of predicted frames: 0.8 gives 0.76 each time.
    target.resetPose(pose, target.referenceConfidence());
    target.setConfidence(target.referenceConfidence() * kConfidenceKept);
}

}  // namespace

void ModuleEngine::predictTargets(const ImagePtr& image) {
    if (!predictor_) return;
    if (!reference_.image) {
        reference_.image = image;
        return;
    }

    predictionValid_ = predictor_->predict(reference_.image, image);
    // Has to come before followView, which weighs this frame's sharpness against the threshold.
    measureBlur(*image);
    if (predictionValid_) {
        followView(image);
    } else {
        loseView(image);
    }
}

void ModuleEngine::measureBlur(const Image& image) {
    constexpr int kSide = 128;
    const auto [width, height] = image.size();
    // In a 640 × 480 image this is the square from (256, 176) to (384, 304).
    const Rect centre((width - kSide) / 2, (height - kSide) / 2, (width + kSide) / 2, (height + kSide) / 2);
    imageBlur_ = core::imageSharpness(image, centre);
}

void ModuleEngine::followView(const ImagePtr& image) {
    // All of the estimate is read here, because following a patch overwrites it.
    viewShift_ = shiftSincePreviousFrame();
    const std::optional<Pose> motion = takeUnappliedMotion();
    const bool replacesReference = predictor_->hasMotion() && imageBlur_ >= blurThreshold_;

    for (const auto& [module, active] : modules_) {
        if (!active) continue;
        if (usesPatchTracking(*module)) {
            trackPatches(image, module->moduleIndex());
        } else {
            moveTargets(module->moduleIndex(), motion);
        }
        module->onFramePrediction(replacesReference, viewShift_);
    }

    // Not before the loop: patches are still measured against the previous frame's shift there. A
    // new reference then starts again from a zero shift and no applied motion.
    reference_.baseShift += viewShift_;
    if (replacesReference) reference_ = {.image = image};
}

void ModuleEngine::loseView(const ImagePtr& image) {
    viewShift_ = {};
    for (const auto& [module, active] : modules_) {
        // Patches are still looked up in the old reference here, so it is replaced after the loop.
        // Targets of other modules keep their poses.
        if (!active) continue;
        if (usesPatchTracking(*module)) trackPatches(image, module->moduleIndex());
        module->onFramePrediction(true, std::nullopt);
    }
    reference_ = {.image = image};
}

/// The predictor measures from the reference image, which may be several frames old.
std::optional<Pose> ModuleEngine::takeUnappliedMotion() {
    std::optional<Pose> whole;
    if (predictor_->hasMotion()) whole = predictor_->motion();

    // Stores the whole motion as applied for the next frame and takes out what was applied before.
    // If 0.02 was applied and the whole is now 0.05, 0.03 is left.
    const std::optional<Pose> applied = std::exchange(reference_.appliedMotion, whole);
    if (!applied) return whole;
    // When the view is back at the reference there is no whole motion, and the identity in its
    // place yields the way back.
    return whole.value_or(Pose()).composeInverse(*applied);
}

Vector2D ModuleEngine::shiftSincePreviousFrame() const {
    // With a baseShift of 0.02 and an estimate of 0.05 from the reference, the last frame moved by
    // 0.03.
    return predictor_->motion().translation().xy() - reference_.baseShift;
}

void ModuleEngine::moveTargets(int moduleIndex, const std::optional<Pose>& motion) {
    for (const TargetPtr& target : targets_) {
        if (!target->isTracked() || target->moduleIndex() != moduleIndex) continue;

        // A turn known from gravity takes precedence over the motion estimated from the images.
        if (hasTurned(targets_)) {
            setPredictedPose(*target, target->shiftedPose(viewShift_, targets_.rotation()));
        } else if (motion) {
            setPredictedPose(*target, predictor_->applyMotion(*motion, target->currentPose()));
        } else {
            // The pose stays, but it is still a prediction and gets the lower confidence.
            setPredictedPose(*target, target->currentPose());
        }
    }
}

void ModuleEngine::trackPatches(const ImagePtr& image, int moduleIndex) {
    for (const TargetPtr& target : targets_) {
        if (!target->isHeld() || target->moduleIndex() != moduleIndex) continue;

        if (const std::optional<Vector2D> shift = patchShift(*target, image)) {
            setPredictedPose(*target, target->shiftedPose(*shift, targets_.rotation()));
        }
    }
}

/// A target moves with the view unless its own pixels tell otherwise. Nothing if neither could be followed.
std::optional<Vector2D> ModuleEngine::patchShift(const TrackedTarget& target, const ImagePtr& image) {
    const ImageFigure* figure = target.queryFigureInterface<ImageFigure>();
    const std::optional<Patch> patch = figure ? Patch::project(figure->outline(), target.currentPose()) : std::nullopt;
    if (!patch) return viewShift_;

    const Rect box = patch->box(image->size());
    // Without a valid view shift there is nothing to compare the patch with or to fall back on.
    if (!predictionValid_) return regionShift(image, box);
    if (!movedAgainstView(*patch, *image)) return viewShift_;
    return regionShift(image, box).value_or(viewShift_);
}

bool ModuleEngine::movedAgainstView(const Patch& patch, const Image& image) const {
    constexpr Size kSmallestBox(33, 25);
    constexpr int kComparedSide = 87;
    // A mean of squares, so it stands for a typical difference of 20 grey levels out of 255.
    constexpr float kMismatch = 400.0f;

    const auto [width, height] = patch.box(image.size()).size();
    if (width < kSmallestBox.width || height < kSmallestBox.height) return false;

    const int level = core::pyramidLevelCount(width, height, kComparedSide, kComparedSide);
    const ImagePtr before = reference_.image->getPyramidLevel(level);
    const ImagePtr after = image.getPyramidLevel(level);
    if (!before || !after) return false;

    // The patch lies where the previous frame had it, so viewShift_ takes it to its place in this
    // frame, while the pixels to compare with are the full shift away in the reference. Shifts in
    // frame widths hold at any pyramid level.
    const std::optional<float> difference =
        patch.shifted(viewShift_)
            .meanSquaredDifference(before->luminance(), after->luminance(), reference_.baseShift + viewShift_);
    return difference && *difference >= kMismatch;
}

std::optional<Vector2D> ModuleEngine::regionShift(const ImagePtr& image, Rect region) {
    if (!predictor_->predictRegion(reference_.image, image, region)) return std::nullopt;
    return shiftSincePreviousFrame();
}

}  // namespace kelm
