/*
 * Turns targets into pose hypotheses for the slots of a frame, and keeps frame and set in step by
 * untracking a target that gets no slot or loses it.
 */
#include "engine/targets/FramePoses.h"

#include "engine/targets/TargetSet.h"
#include "features/Frame.h"

namespace kelm {
namespace {

PoseHypothesis hypothesisOf(const TrackedTarget& target) {
    return {.targetId = target.id(),
            .pose = target.currentPose(),
            .planeHomography = target.planeHomography(),
            .normal = target.zAxis(),
            .confidence = target.currentConfidence(),
            .surface = target.figureOutline()};
}

}  // namespace

void setPoses(Frame& frame, TargetSet& targets, float minConfidence) {
    frame.clearPoses();
    for (int index = 0; index < targets.size(); ++index) {
        const TrackedTarget& target = targets[index];
        // The negated comparison also skips a confidence that is NaN.
        if (!target.isTracked() || !(target.currentConfidence() >= minConfidence)) continue;

        // Read before the update overwrites that slot. If the weakest of a full frame is 2 at 0.4,
        // target 5 at 0.6 displaces it and 2 is reset; at 0.3 it fails, and 5 is reset.
        const int displaced = frame.poseCount() == Frame::kMaxPoses ? frame.weakestPose()->id : kNoPose;
        const int loser = updatePose(frame, index, target) ? displaced : index;
        if (loser != kNoPose) targets.resetTarget(loser);
    }
}

void setSinglePose(Frame& frame, int slotId, const TrackedTarget& target) {
    frame.setSinglePose(slotId, hypothesisOf(target));
}

bool updatePose(Frame& frame, int slotId, const TrackedTarget& target) {
    return frame.updatePose(slotId, hypothesisOf(target));
}

}  // namespace kelm
