/*
 * Ends a frame by counting it as held or lost, and then decides what the next frame does. The
 * count comes first, because the choice of state depends on it. That choice takes the first case
 * that fits: a plane that cannot be recognised, a lost scene, another lost target, or a tracked
 * one with room for more. If none fits, the state stays as it is.
 */
#include "engine/tracking/steps/LostFrames.h"

#include "engine/tracking/steps/PlaneViews.h"

namespace kelm {
namespace {

/// After this many frames without a held target, the targets count as lost.
constexpr uint32_t kLostAfter = 3;

void countFrame(ModuleContext& module) {
    // A confident target is not enough: one must be selected as well, or the frame counts as lost.
    if (module.targets.bestConfidence() > kHeldConfidence && module.selection()) {
        module.lostFrames = 0;
    } else {
        ++module.lostFrames;
        // A sum left over from the last held frame would make the view look occupied.
        module.coverage.sum = 0.0f;
    }
}

/// A plane that cannot be recognised is tracked for as long as there is hope, and then replaced by the present view.
void keepSomePlaneInView(ModuleContext& module) {
    // The limit itself is still tolerated: with 3, the fourth lost frame causes the reset.
    if (module.lostFrames > module.options.relocFramesNumber) {
        module.lostFrames = 0;
        module.reset();
    }
    if (!module.selection() || !module.selection()->isTracked()) addViewTarget(module);
    // There is nothing to localise by, so even a lost plane goes on being tracked.
    if (module.lostFrames >= kLostAfter) module.state = ModuleState::Tracking;
}

bool hasRoomForMore(const ModuleContext& module) {
    constexpr float kFullForOne = 0.2f;
    constexpr float kFullForMany = 0.75f;

    const int wanted = module.options.maxObjectsNumber;
    // A barcode module has room only while nothing is covered. Otherwise a single target may cover
    // up to 0.2 of the view, and several up to 0.75 together.
    const float full = module.kind == ModuleKind::Barcode ? 0.0f : wanted < 2 ? kFullForOne : kFullForMany;
    return module.coverage.targetCount < wanted && module.coverage.sum <= full;
}

void searchForMoreNowAndThen(ModuleContext& module) {
    constexpr uint32_t kSearchPeriod = 7;
    if (!hasRoomForMore(module)) {
        // The counter waits at 6, so the next frame with room makes it 7 and searches at once.
        // After that, a search comes every seventh frame.
        module.relocCounter = kSearchPeriod - 1;  // The first frame that leaves room starts a search.
    } else if (++module.relocCounter % kSearchPeriod == 0) {
        module.state = ModuleState::Localizing;
    }
}

ModuleState stateWhileLost(const ModuleContext& module) {
    constexpr uint32_t kSearchPeriod = 3;
    const bool cameToRest = module.prediction.previouslyUnreliable && !module.prediction.unreliable;
    // Kinds that keep tracking when lost search at 3, 6, 9 and so on lost frames, and also on the
    // frame where the prediction becomes reliable again.
    const bool search = !keepsTrackingWhenLost(module.kind) || module.lostFrames % kSearchPeriod == 0 || cameToRest;
    return search ? ModuleState::Localizing : ModuleState::Tracking;
}

void searchForScene(ModuleContext& module) {
    if (module.lostFrames > module.options.relocFramesNumber) {
        if (module.parts.localizer) module.parts.localizer->reset();
        // localizeScene passes the selection on as a hint, so it goes together with the
        // localizer's contents.
        module.selectedTarget = ModuleContext::kNoTarget;
    }
    module.state = ModuleState::Localizing;
}

void chooseNextState(ModuleContext& module) {
    const bool canRecognizePlane = module.options.usePlaneLocalization && hasViews(module.parts.localizer);
    if (module.kind == ModuleKind::Plane && !canRecognizePlane) {
        keepSomePlaneInView(module);
    } else if (module.kind == ModuleKind::Scene3D && module.lostFrames > 0) {
        // A scene is searched for from the first lost frame on, without waiting for kLostAfter.
        searchForScene(module);
    } else if (module.lostFrames >= kLostAfter) {
        module.state = stateWhileLost(module);
    } else if (module.state == ModuleState::Tracking && searchesMoreTargets(module.kind)) {
        searchForMoreNowAndThen(module);
    }
}

}  // namespace

void accountForFrame(ModuleContext& module, uint32_t time) {
    countFrame(module);
    module.targets.commitFrame(time);
    if (module.usesTracker()) chooseNextState(module);
}

}  // namespace kelm
