#include "engine/tracking/steps/LocalizeStep.h"

#include <vector>

#include "engine/targets/FramePoses.h"
#include "engine/tracking/SearchRegion.h"
#include "pose/views/FrameCorrelation.h"

namespace kelm {
namespace {

/// From this confidence on, a recognition needs no second look.
constexpr float kConvincing = 0.6f;

/// What is made of the localizer's best target.
struct Verdict {
    bool accepted;
    float confidence;
};

void trackIfSelected(ModuleContext& module) {
    if (module.selection() && module.usesTracker()) module.state = ModuleState::Tracking;
}

bool keepsOneTarget(const ModuleContext& module) {
    return module.options.maxObjectsNumber < 2 || module.kind == ModuleKind::Plane;
}

/// Drops the features that lie on a known target. False if too few are left to recognise anything by.
bool keepUnclaimedFeatures(ModuleContext& module, Frame& frame) {
    setPoses(frame, module.targets, kHeldConfidence);
    return frame.selectFeaturesOfPose(kNoPose, module.parts.localizer->minInliers());
}

/// A target's id is the type of its views, and their index only while every object has one view.
FramePtr referenceViewOf(const TrackedTarget& target, const LocalizingMap& localizer) {
    const Ref<IFrameDB>& database = localizer.frameDB();
    const std::vector<int> indices = database ? database->indicesOfType(target.id()) : std::vector<int>();
    return localizer.frameById(indices.empty() ? target.id() : indices.front());
}

bool looksLikeItsReferenceView(const TrackedTarget& target, const LocalizingMap& localizer, const Frame& frame) {
    constexpr int kSamples = 80;
    constexpr float kMinCorrelation = 0.5f;
    const FramePtr view = referenceViewOf(target, localizer);
    return view && frameCorrelation(*view, frame, kSamples) > kMinCorrelation;
}

bool isSeenEdgeOn(const TrackedTarget& target) {
    constexpr float kMinCosineOfTilt = 0.4f;
    return target.currentPose().rotationMatrix()(2, 2) < kMinCosineOfTilt;
}

/// `frame` has the target's pose, and `confidence` is the localizer's.
Verdict judge(const ModuleContext& module, const Frame& frame, TrackedTarget& target, float confidence) {
    constexpr float kConfirmedByPixels = 0.8f;

    if (confidence > 0.0f && module.kind != ModuleKind::Objects3D) {
        if (isSeenEdgeOn(target)) target.setConfidence(0.0f);
        confidence = target.currentConfidence();
    }
    if (confidence >= kConvincing) return {true, confidence};

    if (confidence > kHeldConfidence && looksLikeItsReferenceView(target, *module.parts.localizer, frame)) {
        target.setConfidence(kConfirmedByPixels);
        return {true, kConfirmedByPixels};
    }
    // Without a tracker a mistake lasts for one frame only.
    return {!module.usesTracker() && confidence >= kHeldConfidence, confidence};
}

void reject(ModuleContext& module) {
    if (!module.selection()) module.targets.clearConfidences();
    module.targets.dropWeakTargets(kConvincing);
}

float shareOfView(const TrackedTarget& target, const Frame& frame) {
    const Surface* outline = target.figureOutline();
    if (!outline) return 0.0f;
    return outline->clippedArea(target.currentPose().inverse(), frame.outline()) / frame.outline().signedArea();
}

/// Where there is room for one target only, a newcomer must fill clearly more of the view than the one that is held.
bool selectionPrevails(const ModuleContext& module, const Frame& frame, int newcomer) {
    constexpr float kHandicap = 0.9f;
    if (!keepsOneTarget(module) || module.selectedTarget == newcomer) return false;
    if (!module.selection() || !module.selection()->isHeld()) return false;
    return kHandicap * shareOfView(module.targets[newcomer], frame) < module.coverage.sum;
}

/// The detector draws the code that it has just read into a frame without an image.
void startPatchTracker(PatchTracker& patchTracker, FeatureDetector& barcodeDetector) {
    patchTracker.setFrameDB(nullptr);
    const FramePtr drawing = makeRef<Frame>();
    barcodeDetector.detect(*drawing, FeatureCounts::kDetectorDefault);
    if (drawing->image()) patchTracker.addFrame(drawing);
}

/// Selects the target, and makes the tracker's own view of the image the one to match the next frame against.
void handOverToTracker(ModuleContext& module, const ImagePtr& image, int index, float confidence) {
    const int wanted = module.kind == ModuleKind::Rectangle ? FeatureCounts::kDenseTracking : FeatureCounts::kTracking;
    const FramePtr view = detectFrame(module.parts.tracker, image, 0, wanted);

    if (keepsOneTarget(module)) module.targets.resetAllExcept(index);
    module.targets[index].setConfidence(confidence);
    if (view) {
        view->setCamera(module.camera);
        setPoses(*view, module.targets, kHeldConfidence);
    }
    if (view && view->findPose(index)) {
        module.selectedTarget = index;
        view->setDominantPoseId(index);
        module.parts.tracker->setCurrentFrame(view, module.targets);
    }

    if (module.kind == ModuleKind::Barcode && module.parts.patchTracker) {
        constexpr int kPatchTracked = 1;
        startPatchTracker(*module.parts.patchTracker, *module.parts.localizer->detector());
        module.targets[index].setState(kPatchTracked);
    }
    module.featureBudget = FeatureCounts::kRecognition;
}

void accept(ModuleContext& module, const Frame& frame, int index, float confidence) {
    module.recognizedByContours = frame.featureCount() > 0 && frame.features().front().kind == FeatureKind::Contour;

    if (selectionPrevails(module, frame, index)) {
        module.targets.resetAllExcept(module.selectedTarget);
    } else if (module.usesTracker()) {
        handOverToTracker(module, frame.image(), index, confidence);
    } else {
        module.selectedTarget = index;
    }
    module.targets.dropWeakTargets(confidence);
    invalidateSearchRegion(module.parts.localizer);
}

/// Asks for more features after a failure with few, and for fewer when there are plenty.
void adaptFeatureBudget(int& budget, int featureCount, float confidence) {
    constexpr int kStep = 30;
    constexpr int kFew = 400;
    constexpr int kPlenty = 430;
    constexpr int kRaiseBelow = 460;
    constexpr float kFailure = 0.2f;

    if (featureCount < kFew && confidence < kFailure) {
        if (budget < kRaiseBelow) budget += kStep;
    } else if (featureCount > kPlenty && budget > kStep) {
        budget -= kStep;
    }
}

void recognizeObjects(ModuleContext& module, Frame& frame) {
    if (module.usesTracker() && !readsCodes(module.kind) && !keepUnclaimedFeatures(module, frame)) {
        trackIfSelected(module);
        invalidateSearchRegion(module.parts.localizer);
        return;
    }

    frame.setMarker(module.prediction.received);
    const float confidence = module.localizeFrame(frame, ModuleState::Localizing);
    const int index = frame.dominantPoseId();
    TrackedTarget* best = module.targets.find(index);
    if (!best) {
        if (module.usesTracker()) module.state = ModuleState::Tracking;
        return;
    }

    frame.setCameraPose(best->currentPose());
    const Verdict verdict = judge(module, frame, *best, confidence);
    if (verdict.accepted) {
        accept(module, frame, index, verdict.confidence);
    } else {
        reject(module);
    }
    trackIfSelected(module);
    adaptFeatureBudget(module.featureBudget, frame.featureCount(), verdict.confidence);
}

FramePtr localizeObjects(ModuleContext& module, const ImagePtr& image, uint32_t time) {
    if (ImageRegion* region = searchRegionOf(module.parts.localizer)) project(*region, module.camera);

    // The detector keeps its region through the camera of the frame, which must be the one projected with.
    FramePtr frame = detectFrame(module.parts.localizer, image, time, module.featureBudget, module.camera);
    if (!frame) return nullptr;

    recognizeObjects(module, *frame);
    return frame;
}

/// A scene is found again by the tracker's features, from which it was built.
FramePtr localizeScene(ModuleContext& module, const ImagePtr& image, uint32_t time) {
    if (!module.parts.localizer) return nullptr;
    FramePtr frame = detectFrame(module.parts.tracker, image, time, FeatureCounts::kScene3D);
    if (!frame) return nullptr;

    frame->setObjectHint(module.selectedTarget);
    const float confidence = module.localizeFrame(*frame, ModuleState::Localizing);
    if (confidence > kHeldConfidence) {
        module.selectedTarget = frame->objectHint();
        module.state = ModuleState::Tracking;
    }
    adaptFeatureBudget(module.featureBudget, frame->featureCount(), confidence);
    return frame;
}

}  // namespace

FramePtr runLocalizeStep(ModuleContext& module, const ImagePtr& image, uint32_t time) {
    if (!module.usesTracker()) module.targets.resetAll();
    return module.kind == ModuleKind::Scene3D ? localizeScene(module, image, time)
                                              : localizeObjects(module, image, time);
}

void runPalmStep(ModuleContext& module, const ImagePtr& image, uint32_t time) {
    const FramePtr frame = detectFrame(module.parts.localizer, image, 0, FeatureCounts::kDetectorDefault);
    if (!frame) return;

    frame->setCamera(module.camera);
    module.parts.localizer->match(*frame);
    module.parts.localizer->trackTargets(*frame, module.targets);
    module.targets.commitFrame(time);
}

}  // namespace kelm
