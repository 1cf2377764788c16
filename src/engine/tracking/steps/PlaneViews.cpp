/*
 * Makes targets and views for modules that have no stored picture to start from. A plane module
 * first tracks all that the camera sees; as tracking goes on, the localizer's single view is
 * replaced whenever a frame faces the plane better. Both paths share the module's one selected
 * plane target. Placing a rectangle works differently: it builds a separate target set and touches
 * only the tracker that it is given.
 */
#include "engine/tracking/steps/PlaneViews.h"

#include <algorithm>
#include <optional>

#include "core/Log.h"
#include "engine/figures/ImageFigure.h"
#include "engine/targets/FramePoses.h"
#include "pose/views/ViewComparison.h"

namespace kelm {
namespace {

/// The id of the plane's target, and that of its pose slot.
constexpr int kPlaneId = 0;

TrackedTarget& selectPlaneTarget(ModuleContext& module) {
    module.selectedTarget = module.targets.addTarget(kPlaneId);
    return module.targets[module.selectedTarget];
}

/// From the plane to the frame's normalised image coordinates.
std::optional<Matrix3x3> planeSeenIn(const Frame& frame) {
    const PoseSlot* slot = frame.findPose(kPlaneId);
    if (!slot) return std::nullopt;
    // The slot's homography ends in pixels. Taking the calibration out lets views from different
    // cameras be compared.
    return frame.camera().inverseCalibrationMatrix() * slot->homography;
}

bool facesPlaneBetter(const Frame& candidate, const FramePtr& held) {
    const std::optional<Matrix3x3> heldPlane = held ? planeSeenIn(*held) : std::nullopt;
    const std::optional<Matrix3x3> candidatePlane = planeSeenIn(candidate);
    // If either view lacks the plane's pose, or no view is held, the answer is false and the
    // localizer keeps what it has.
    return heldPlane && candidatePlane && isBetterPlaneCandidate(*heldPlane, *candidatePlane, {0.0f, 0.0f, 1.0f});
}

bool replaceLocalizerView(ModuleContext& module, const ImagePtr& image) {
    const FramePtr view = detectFrame(module.parts.localizer, image, 0, FeatureCounts::kReferenceView);
    if (!view) return false;

    LocalizingMap& localizer = *module.parts.localizer;
    // The old views are dropped only once the new one has been detected, so a failed detection
    // costs nothing. If addFrame refuses the view after this, they are gone.
    localizer.setFrameDB(nullptr);
    view->setCamera(module.camera);
    view->setDominantPoseId(module.selectedTarget);
    if (localizer.addFrame(view) < 0) return false;

    // The view must carry the plane's pose, because facesPlaneBetter reads it from the localizer's
    // current frame when the next candidate comes.
    setPoses(*view, module.targets, 0.0f);
    localizer.setCurrentFrame(view, 1.0f);
    return true;
}

}  // namespace

void addViewTarget(ModuleContext& module) {
    TrackedTarget& target = selectPlaneTarget(module);
    Frame view;
    view.setCamera(module.camera);

    ImageFigure& figure = target.obtainFigure<ImageFigure>();
    // The aspect is height over width, so a half aspect of 0.375 gives 0.75. If either step fails
    // the figure is removed, and the target is never left with a half-made one.
    if (!figure.setAspect(2.0f * module.camera.halfAspect()) || !figure.setOutline(view.outline())) {
        target.setFigure(nullptr);
    }
}

void updatePlaneLocalizer(ModuleContext& module, const Frame& tracked) {
    const Ref<LocalizingMap>& localizer = module.parts.localizer;
    if (module.kind != ModuleKind::Plane || !module.options.usePlaneLocalization) return;
    if (!localizer || !hasViews(module.parts.tracker)) return;
    // The comparison is made only if the localizer has frames. An empty one takes the present
    // image however the plane is tilted.
    if (localizer->hasFrames() && !facesPlaneBetter(tracked, localizer->currentFrame())) return;
    if (replaceLocalizerView(module, tracked.image())) return;

    KELM_LOG(Info, Core, "Adding plane to localizer failed");
    // The reset comes before the new target is added, so that it cannot undo it.
    module.reset();
    module.lostFrames = 0;
    TrackedTarget& target = selectPlaneTarget(module);
    if (!target.obtainFigure<ImageFigure>().setOutline(tracked.outline())) target.setFigure(nullptr);
}

bool showTargetToTracker(LocalizingMap& tracker, int moduleIndex, const Vector2D& topLeft,
                         const Vector2D& bottomRight) {
    constexpr int kTargetId = 1;
    constexpr float kMinSide = 0.001f;
    constexpr float kMinAspect = 0.1f;
    constexpr float kMaxAspect = 10.0f;

    const Vector2D sides = bottomRight - topLeft;
    // Corners given in the wrong order make a negative side and are refused here too, before the
    // division below.
    if (!isFinite(sides) || sides.x <= kMinSide || sides.y <= kMinSide) return false;
    const float aspect = sides.y / sides.x;
    // Only a tall rectangle is widened here: sides of 0.02 and 0.5 have an aspect of 25, so the
    // width becomes 0.05 and the clamped aspect of 10 keeps the height at 0.5. A flat one keeps
    // its width and gets its height from the clamp.
    const float width = aspect > kMaxAspect ? kMinAspect * sides.y : sides.x;
    const Vector2D centre = (topLeft + bottomRight) * 0.5f;

    // A figure is 1 wide and lies at z = 1, so it appears that wide from a depth of 1 / width.
    TargetSet targets;
    TrackedTarget& target = targets[targets.addTarget(kTargetId)];
    target.setModuleIndex(moduleIndex);
    // For a width of 0.25 the depth is 4, which takes a shift of 3 from z = 1. The centre is
    // divided by the width to make up for that depth: 0.1 becomes 0.4, and is seen at 0.4 / 4 =
    // 0.1 again.
    target.resetPose(Pose(Matrix3x3::identity(), {centre / width, 1.0f / width - 1.0f}), 1.0f);
    target.obtainFigure<ImageFigure>().setAspect(std::clamp(aspect, kMinAspect, kMaxAspect));

    tracker.setCurrentFrame(makeRef<Frame>(), targets);
    return true;
}

}  // namespace kelm
