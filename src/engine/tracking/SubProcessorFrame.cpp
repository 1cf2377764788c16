/*
 * Takes the module through one frame. `onFramePrediction` comes first: it moves the tracker's
 * search region by the estimated shift and decides whether patches can follow. `process` then
 * collects the module's own targets from the engine's set, runs the step for the current state, or
 * the palm step, and hands back the targets that the step has added. The stored prediction and the
 * previous state link these stages.
 */
#include "engine/tracking/SearchRegion.h"
#include "engine/tracking/SubProcessor.h"
#include "engine/tracking/steps/CaptureStep.h"
#include "engine/tracking/steps/LocalizeStep.h"
#include "engine/tracking/steps/LostFrames.h"
#include "engine/tracking/steps/TrackStep.h"

namespace kelm {
namespace {

/// Whether a map that is at work stands behind the targets.
bool areTargetsLive(const ModuleContext& module) {
    if (module.state == ModuleState::Localizing) return module.parts.localizer != nullptr;
    // With the gravity sensor in use, a tracker without reference views still counts as being at
    // work.
    return module.state == ModuleState::Tracking && module.usesTracker() &&
           (module.parts.tracker->hasFrames() || module.options.useGravitySensor);
}

// A scene's targets are judged by their own tracking alone. With a tracker, a target must also
// have a state that is not negative; without one, the module's condition decides for all of them.
void markReportedTargets(const ModuleContext& module) {
    const bool live = areTargetsLive(module);
    for (const TargetPtr& target : module.targets) {
        if (module.kind == ModuleKind::Scene3D) {
            target->setReported(target->isTracked());
        } else if (module.usesTracker()) {
            target->setReported(live && target->state() >= 0);
        } else {
            // Each frame stands alone, so its pose is reported as measured, whenever it is asked for.
            target->setReported(live);
            target->setMotionModel(nullptr);
        }
    }
}

}  // namespace

bool SubProcessor::onFramePrediction(bool unreliable, const std::optional<Vector2D>& viewShift) {
    // The square of 0.05, compared with a squared length to save the root. A shift of (0.03, 0.03)
    // gives 0.0018 and is within reach; (0.04, 0.04) gives 0.0032 and is not.
    constexpr float kMaxSquaredShiftForPatches = 0.0025f;

    // `syncTargets` takes the gravity over from the engine's set again when the frame is
    // processed.
    context_.targets.setGravity({}, false);
    if (!viewShift) {
        invalidateSearchRegion(context_.parts.tracker);
    } else if (ImageRegion* region = searchRegionOf(context_.parts.tracker)) {
        shift(*region, *viewShift);
    }

    // A missing shift counts as within reach, so patches may still be tried although the search
    // region has been invalidated.
    const bool withinReach = !viewShift || viewShift->squaredLength() <= kMaxSquaredShiftForPatches;
    // The new value is complete before it is assigned, so `previouslyUnreliable` still reads the
    // flag of the frame before.
    context_.prediction = {.unreliable = unreliable,
                           .previouslyUnreliable = context_.prediction.unreliable,
                           .received = viewShift.has_value(),
                           .patchTrackingUsable = context_.parts.patchTracker && withinReach};
    return context_.prediction.patchTrackingUsable;
}

void SubProcessor::process(const ImagePtr& image, uint32_t time, TargetSet& engineTargets) {
    reconfigureIfNeeded();
    syncTargets(engineTargets);
    // Must stand between its neighbours: it judges the targets just collected, and it needs
    // `previousState_` from the frame before. Hence a frame that follows a localising one is not
    // skipped.
    const bool skipTracking = canSkipTracking();
    previousState_ = context_.state;
    context_.camera.resize(static_cast<float>(image->width()), static_cast<float>(image->height()));

    if (context_.kind == ModuleKind::Palm) {
        runPalmStep(context_, image, time);
    } else {
        runStateMachine(image, time, skipTracking);
    }
    publishTargets(engineTargets);
}

void SubProcessor::syncTargets(const TargetSet& engineTargets) {
    TargetSet& own = context_.targets;
    own.clear();
    own.setGravity(engineTargets.gravity(), engineTargets.isGravityValid());
    for (const TargetPtr& target : engineTargets) {
        if (target->moduleIndex() == moduleIndex_) own.append(target);
    }
    // The engine's targets now fill the front of the set, and whatever a step appends lies behind
    // them. `publishTargets` relies on this order to tell the new ones apart.
    engineTargetCount_ = own.size();
}

/// The engine has moved the targets with the image, which is enough for one that is firmly held.
bool SubProcessor::canSkipTracking() const {
    return !context_.prediction.unreliable && !context_.prediction.patchTrackingUsable &&
           previousState_ != ModuleState::Localizing && context_.lostFrames == 0 && context_.isSelectionFirm();
}

void SubProcessor::runStateMachine(const ImagePtr& image, uint32_t time, bool skipTracking) {
    // The tracker lets go of its previous frame during the step, while its matches still refer to it.
    const FramePtr matchedAgainst = context_.parts.tracker ? context_.parts.tracker->currentFrame() : nullptr;

    const FramePtr frame = runStep(image, time, skipTracking);
    if (frame && segmentLists_.isRequested()) drawSegments(*frame);
    // The state is read after the step, which may have changed it, so a frame that ends in one of
    // these two states is counted even if it began in another.
    if (context_.state == ModuleState::Localizing || context_.state == ModuleState::Tracking) {
        accountForFrame(context_, time);
    }
}

// Returns the frame of a localising or tracking step. It is null if tracking is skipped and in all
// other states, and the segment lists then keep their last drawing.
FramePtr SubProcessor::runStep(const ImagePtr& image, uint32_t time, bool skipTracking) {
    switch (context_.state) {
        case ModuleState::Localizing: return runLocalizeStep(context_, image, time);
        case ModuleState::Tracking: return skipTracking ? nullptr : runTrackStep(context_, image, time);
        case ModuleState::CaptureRequested: runCaptureStep(context_, image); break;
        case ModuleState::ResetRequested:
            context_.state = ModuleState::AwaitingCapture;
            reset();
            break;
        case ModuleState::Idle:
        case ModuleState::AwaitingCapture: break;
    }
    return nullptr;
}

void SubProcessor::drawSegments(const Frame& frame) {
    const ModuleParts& parts = context_.parts;
    // The state in which the frame began tells which map made the matches; the step may have moved
    // the module on since.
    const LocalizingMap& map = previousState_ == ModuleState::Tracking ? *parts.tracker : *parts.localizer;
    segmentLists_.rebuild(frame, map.matches(), context_.kind != ModuleKind::Scene3D);
}

void SubProcessor::publishTargets(TargetSet& engineTargets) {
    markReportedTargets(context_);
    // If the engine supplied two targets and the step added one, the count is 2 and only the third
    // is handed over. Starting earlier would give the engine its own targets twice.
    for (auto created = context_.targets.begin() + engineTargetCount_; created != context_.targets.end(); ++created) {
        (*created)->setModuleIndex(moduleIndex_);
        engineTargets.append(*created);
    }
}

}  // namespace kelm
