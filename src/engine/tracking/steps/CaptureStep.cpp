/*
 * Adds an image to a module as a reference view, unless it shows something that the module already
 * holds or recognises. The localizer takes the view first, and its id then ties together the views
 * given to the tracker and the patch tracker. The capture step ignores the result of the attempt
 * and chooses the next state by whether the localizer has any views.
 */
#include "engine/tracking/steps/CaptureStep.h"

#include "engine/targets/FramePoses.h"
#include "engine/tracking/SubProcessor.h"

namespace kelm {
namespace {

bool needsTrackerView(ModuleKind kind) {
    return kind != ModuleKind::Markers;
}

bool canCapture(const ModuleContext& module) {
    if (module.kind == ModuleKind::Barcode || !detectorOf(module.parts.localizer) || !module.parts.tracker) {
        return false;
    }
    // A markers module needs a tracker too, but not one with a detector, because no tracker view
    // is made for it.
    return detectorOf(module.parts.tracker) || !needsTrackerView(module.kind);
}

bool showsHeldTarget(ModuleContext& module, const Image& image) {
    constexpr float kNegligibleShare = 0.01f;
    Frame view;
    view.setImageSize(image.width(), image.height());
    setPoses(view, module.targets, kHeldConfidence);

    // The sum stays in the module after the call, whatever the answer. Two targets that cover
    // 0.004 and 0.005 add up to 0.009, which is still negligible.
    module.coverage.sum = 0.0f;
    for (const PoseSlot& slot : view.poseSlots()) module.coverage.sum += view.poseCoverage(slot.id);
    return module.coverage.sum > kNegligibleShare;
}

/// Searches the whole image, and leaves no confidence behind.
bool isRecognized(ModuleContext& module, const ImagePtr& image, const Camera& camera) {
    constexpr uint32_t kProbeFrameId = 1;
    constexpr float kRecognized = 0.5f;

    // Clearing first keeps confidences from earlier frames out of the probe's result.
    module.targets.clearConfidences();
    invalidateSearchRegion(module.parts.localizer);
    const FramePtr probe = detectFrame(module.parts.localizer, image, kProbeFrameId, FeatureCounts::kRecognition);
    probe->setCamera(camera);
    const float confidence = module.localizeFrame(*probe, ModuleState::Localizing);
    invalidateSearchRegion(module.parts.localizer);
    module.targets.clearConfidences();
    return confidence > kRecognized;
}

void addTrackerView(ModuleContext& module, const ImagePtr& image, int viewId) {
    const bool isScene = module.kind == ModuleKind::Scene3D;
    const FramePtr view =
        detectFrame(module.parts.tracker, image, 0, isScene ? FeatureCounts::kScene3D : FeatureCounts::kTracking);
    view->setDominantPoseId(viewId);
    if (!isScene) module.parts.tracker->addFrame(view);
}

int addPatchView(PatchTracker& patchTracker, const ImagePtr& image) {
    const FramePtr view = makeRef<Frame>();
    view->setImage(image);
    return patchTracker.addFrame(view);
}

}  // namespace

int captureView(ModuleContext& module, const ImagePtr& image) {
    if (!image || !canCapture(module)) return SubProcessor::kCaptureFailed;

    // A copy is resized to the image, so the module's own camera keeps its size.
    Camera camera = module.camera;
    if (!camera.resize(static_cast<float>(image->width()), static_cast<float>(image->height()))) {
        return SubProcessor::kCaptureFailed;
    }
    // The held targets must be examined first, because isRecognized clears their confidences. It
    // is skipped if they already fill enough of the view.
    if (showsHeldTarget(module, *image) || isRecognized(module, image, camera)) return SubProcessor::kViewAlreadyKnown;

    const FramePtr view = detectFrame(module.parts.localizer, image, 0, FeatureCounts::kReferenceView);
    // Proposes the next free index: with two views stored, the new one asks for 2. The id is read
    // back from the view after addFrame.
    view->setDominantPoseId(module.parts.localizer->frameCount());
    const int id = module.parts.localizer->addFrame(view);
    // The localizer's own error goes back to the caller, before the tracker or the state has been
    // touched.
    if (id < 0) return id;

    const int viewId = view->dominantPoseId();
    if (needsTrackerView(module.kind)) addTrackerView(module, image, viewId);
    // The patch tracker returns an id of its own. If it differs from the localizer's, the call
    // reports failure, but the module still starts localising, since the localizer has the view by
    // then.
    const bool idsAgree = !module.parts.patchTracker || addPatchView(*module.parts.patchTracker, image) == viewId;

    module.lostFrames = 1;
    module.state = ModuleState::Localizing;
    return idsAgree ? id : SubProcessor::kCaptureFailed;
}

void runCaptureStep(ModuleContext& module, const ImagePtr& image) {
    captureView(module, image);
    module.state = hasViews(module.parts.localizer) ? ModuleState::Localizing : ModuleState::AwaitingCapture;
}

}  // namespace kelm
