#include "engine/tracking/steps/TrackStep.h"

#include <optional>
#include <utility>
#include <vector>

#include "engine/targets/FramePoses.h"
#include "engine/tracking/steps/PlaneViews.h"

namespace kelm {
namespace {

/// What the patch tracker has to reach for its poses to stand.
constexpr float kFollowedByPatches = 0.4f;

/// As a least confidence, admits every tracked target.
constexpr float kAnyConfidence = 0.0f;

struct TrackedFrame {
    FramePtr frame;
    float confidence;
};

/// After that many frames the last poses are no place to start from.
bool isLongLost(const ModuleContext& module) {
    constexpr uint32_t kMaxBridgedFrames = 3;
    return module.lostFrames > kMaxBridgedFrames;
}

void giveUpUnlessHeld(TargetSet& targets) {
    if (targets.bestConfidence() <= kHeldConfidence) targets.resetAll();
}

/// Whether the patches have everything in their favour: a lone, large and firmly held target in a predicted frame.
bool isEasyForPatches(const ModuleContext& module, const Frame& frame) {
    constexpr float kLargeShare = 0.1f;
    return module.kind != ModuleKind::Barcode && module.targets.trackedCount() <= 1 && !module.prediction.unreliable &&
           module.lostFrames == 0 && module.isSelectionFirm() &&
           frame.poseCoverage(module.selectedTarget) > kLargeShare;
}

std::optional<TrackedFrame> trackByPatches(ModuleContext& module, const ImagePtr& image, uint32_t time) {
    if (!module.prediction.patchTrackingUsable || !module.parts.patchTracker) return std::nullopt;

    FramePtr frame = makeRef<Frame>();
    frame->setCamera(module.camera);
    frame->setImage(image);
    frame->setId(time);
    if (isLongLost(module)) {
        giveUpUnlessHeld(module.targets);
    } else {
        setPoses(*frame, module.targets, kAnyConfidence);
    }

    LocalizingMap& tracker = *module.parts.tracker;
    const bool easy = isEasyForPatches(module, *frame);
    const float confidence = module.parts.patchTracker->track(*frame, module.targets);
    if (!(confidence > kFollowedByPatches)) {
        // What was easy has failed, so the view has changed too much for the previous frame to be of use.
        if (easy) tracker.reset();
        return std::nullopt;
    }

    setPoses(*frame, module.targets, kHeldConfidence);
    tracker.clearMatches();  // They belong to an earlier frame, and refer to one that is gone.
    tracker.setCurrentFrame(frame, module.targets);
    return TrackedFrame{std::move(frame), confidence};
}

void fallBackOnReferencePose(TrackedTarget& target) {
    constexpr float kDecay = 0.95f;
    target.setPose(target.referencePose(), kDecay * target.referenceConfidence());
}

void seedAllFromReferencePoses(TargetSet& targets, Frame& frame) {
    for (const TargetPtr& target : targets) {
        if (target->isTracked()) fallBackOnReferencePose(*target);
    }
    setPoses(frame, targets, kAnyConfidence);
}

/// Removes the features that lie on one of the frame's poses, and returns them.
std::vector<FeaturePoint> takeFeaturesOnPoses(Frame& frame) {
    std::vector<FeaturePoint> taken;
    std::vector<FeaturePoint> kept;
    for (const FeaturePoint& feature : frame.features()) {
        (frame.poseAt(feature.position()) == kNoPose ? kept : taken).push_back(feature);
    }
    frame.setFeatures(std::move(kept));
    return taken;
}

void putBack(Frame& frame, const std::vector<FeaturePoint>& taken) {
    std::vector<FeaturePoint> features = frame.features();
    features.insert(features.end(), taken.begin(), taken.end());
    frame.setFeatures(std::move(features));
}

/// Leaves the tracker only the targets that the patches have not followed. Returns the features of the others.
std::vector<FeaturePoint> seedTargetsLostByPatches(TargetSet& targets, Frame& frame) {
    setPoses(frame, targets, kFollowedByPatches);
    std::vector<FeaturePoint> setAside = frame.hasPose() ? takeFeaturesOnPoses(frame) : std::vector<FeaturePoint>();
    frame.clearPoses();

    for (int index = 0; index < targets.size(); ++index) {
        TrackedTarget& target = targets[index];
        if (!target.isTracked() || !(target.currentConfidence() < kFollowedByPatches)) continue;
        fallBackOnReferencePose(target);
        updatePose(frame, index, target);
    }
    return setAside;
}

/// Gives the frame the poses that the tracker starts from. Returns the features that the tracker is not to see.
std::vector<FeaturePoint> seedPoses(ModuleContext& module, Frame& frame) {
    if (isLongLost(module)) {
        if (module.kind != ModuleKind::Scene3D) giveUpUnlessHeld(module.targets);
        return {};
    }

    const bool isSolid = module.kind == ModuleKind::Objects3D;
    if (isSolid) frame.setDominantPoseId(module.selection() ? module.selectedTarget : kNoPose);

    if (!module.prediction.patchTrackingUsable) {
        setPoses(frame, module.targets, kAnyConfidence);
        if (isSolid && module.selection()) frame.setCameraPose(module.selection()->currentPose());
        return {};
    }

    // The patch tracker has failed, and may have left wrong poses behind.
    if (module.options.maxObjectsNumber >= 2) return seedTargetsLostByPatches(module.targets, frame);
    seedAllFromReferencePoses(module.targets, frame);
    return {};
}

int featuresToTrackBy(const ModuleContext& module) {
    if (module.kind == ModuleKind::Scene3D) return FeatureCounts::kScene3D;
    const bool dense = module.kind == ModuleKind::Rectangle || !hasViews(module.parts.tracker);
    return dense ? FeatureCounts::kDenseTracking : FeatureCounts::kTracking;
}

std::optional<TrackedFrame> trackByFeatures(ModuleContext& module, const ImagePtr& image, uint32_t time) {
    FramePtr frame = detectFrame(module.parts.tracker, image, time, featuresToTrackBy(module));
    if (!frame) return std::nullopt;
    frame->setCamera(module.camera);
    const std::vector<FeaturePoint> setAside = seedPoses(module, *frame);

    const bool isScene = module.kind == ModuleKind::Scene3D;
    if (isScene) frame->setObjectHint(module.selectedTarget);
    const float confidence = module.localizeFrame(*frame, ModuleState::Tracking);
    if (isScene) module.selectedTarget = frame->objectHint();
    setPoses(*frame, module.targets, kHeldConfidence);

    LocalizingMap& tracker = *module.parts.tracker;
    if (setAside.empty()) {
        tracker.setCurrentFrame(frame, module.targets);
    } else {
        putBack(*frame, setAside);
        tracker.clearMatches();
        tracker.setCurrentFrame(frame, confidence);
    }
    return TrackedFrame{std::move(frame), confidence};
}

Coverage coverageOfHeldTargets(const TargetSet& targets, const Frame& frame) {
    Coverage coverage;
    for (int index = 0; index < targets.size(); ++index) {
        const float share = targets[index].isHeld() ? frame.poseCoverage(index) : 0.0f;
        if (!(share > 0.0f)) continue;
        ++coverage.targetCount;
        coverage.sum += share;
    }
    return coverage;
}

void learnFrom(ModuleContext& module, const TrackedFrame& tracked) {
    constexpr float kWorthSelecting = 0.7f;
    constexpr float kWorthKeepingAsView = 0.9f;
    const auto& [frame, confidence] = tracked;

    if (module.kind == ModuleKind::Scene3D) {
        if (module.parts.localizer) module.parts.localizer->setCurrentFrame(frame, confidence);
    } else if (confidence > kWorthSelecting) {
        module.selectedTarget = frame->dominantPoseId();
    }
    if (confidence > kWorthKeepingAsView) updatePlaneLocalizer(module, *frame);
    if (searchesMoreTargets(module.kind)) module.coverage = coverageOfHeldTargets(module.targets, *frame);
}

}  // namespace

FramePtr runTrackStep(ModuleContext& module, const ImagePtr& image, uint32_t time) {
    if (!module.parts.tracker || module.targets.empty()) return nullptr;

    std::optional<TrackedFrame> tracked = trackByPatches(module, image, time);
    if (!tracked) tracked = trackByFeatures(module, image, time);
    if (!tracked) return nullptr;

    learnFrom(module, *tracked);
    return tracked->frame;
}

}  // namespace kelm
