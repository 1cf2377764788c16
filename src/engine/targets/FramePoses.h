#pragma once

/// Writes the pose slots of a frame from the current poses and confidences of targets. A slot points at the surface of
/// its target's figure, and is good for as long as the target keeps that figure.
namespace kelm {

class Frame;
class TargetSet;
class TrackedTarget;

/// Replaces the slots by those of the tracked targets with at least `minConfidence`, each under its index in the set.
/// Where there are more targets than slots, the weakest are untracked.
void setPoses(Frame& frame, TargetSet& targets, float minConfidence);

/// Replaces the slots by one.
void setSinglePose(Frame& frame, int slotId, const TrackedTarget& target);

/// Writes the slot with this id, else a free one, else the weakest. False, with nothing changed, if even that is more
/// confident than the target.
bool updatePose(Frame& frame, int slotId, const TrackedTarget& target);

}  // namespace kelm
