/*
 * Keeps a frame's poses in a fixed array whose first `poseCount_` slots are in use. Slots are
 * found by scanning for their id, and an update writes to the slot with that id, else to a free
 * one, else to the weakest. Removals close the gap at once, so a slot's index and address can come
 * to mean another pose after a change.
 */
#include <algorithm>

#include "features/Frame.h"

namespace kelm {

std::vector<int> Frame::poseIds() const {
    std::vector<int> ids;
    for (const PoseSlot& slot : poseSlots()) ids.push_back(slot.id);
    return ids;
}

const PoseSlot* Frame::findPose(int slotId) const {
    for (const PoseSlot& slot : poseSlots()) {
        if (slot.id == slotId) return &slot;
    }
    return nullptr;
}

// Among equals the first slot wins; null without poses.
const PoseSlot* Frame::weakestPose() const {
    const PoseSlot* weakest = nullptr;
    for (const PoseSlot& slot : poseSlots()) {
        if (!weakest || slot.confidence < weakest->confidence) weakest = &slot;
    }
    return weakest;
}

void Frame::setSelfPose(int slotId, int targetId) {
    // This has to follow the call above, which puts the pose into slot 0 and fills this field with
    // a computed inverse.
    setSinglePose(slotId, {targetId, Pose(), Matrix3x3::identity(), {0.0f, 0.0f, 1.0f}, 1.0f, &outline_});
    // The camera's own inverse, so that the slot takes a pixel to exactly its ray.
    slots_[0].inverseHomography = camera_.inverseCalibrationMatrix();
}

void Frame::setSinglePose(int slotId, const PoseHypothesis& hypothesis) {
    // Clearing first makes the pose land in slot 0 and spares it the comparison with stronger
    // poses.
    clearPoses();
    updatePose(slotId, hypothesis);
}

bool Frame::updatePose(int slotId, const PoseHypothesis& hypothesis) {
    if (slotId == kNoPose) return false;

    const PoseSlot* slot = findPose(slotId);
    if (!slot && poseCount_ < kMaxPoses) slot = &slots_[poseCount_++];
    if (!slot) {
        slot = weakestPose();
        // Only a new id in a full array is put to this test; a known id is overwritten even by a
        // lower confidence. If the weakest slot has 0.4, a pose with 0.3 is refused and one with
        // 0.4 replaces it.
        if (hypothesis.confidence < slot->confidence) return false;
    }
    writeSlot(writable(*slot), slotId, hypothesis);
    return true;
}

void Frame::writeSlot(PoseSlot& slot, int slotId, const PoseHypothesis& hypothesis) const {
    slot.id = slotId;
    slot.targetId = hypothesis.targetId;
    slot.pose = hypothesis.pose;
    slot.homography = camera_.calibrationMatrix() * hypothesis.planeHomography;
    // Inverts the product set just above, so the order of these two lines matters.
    slot.inverseHomography = slot.homography.inverse();
    slot.normal = hypothesis.normal;
    slot.confidence = hypothesis.confidence;
    slot.surface = hypothesis.surface;
}

void Frame::copyPoses(const Frame& other) {
    slots_ = other.slots_;
    poseCount_ = other.poseCount_;
}

// Compares ids only, and holds for a frame without poses.
bool Frame::containsPosesOf(const Frame& other) const {
    const std::span wanted = other.poseSlots();
    return std::all_of(wanted.begin(), wanted.end(), [this](const PoseSlot& slot) { return findPose(slot.id); });
}

void Frame::keepCommonPoses(const Frame& other) {
    // Moves the surviving slots to the front in their order; what lies behind the new count is no
    // longer in use.
    const auto end = std::remove_if(slots_.begin(), slots_.begin() + poseCount_,
                                    [&other](const PoseSlot& slot) { return !other.findPose(slot.id); });
    poseCount_ = static_cast<int>(end - slots_.begin());
}

bool Frame::removePose(int slotId) {
    const PoseSlot* slot = findPose(slotId);
    if (!slot) return false;

    // The last slot fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
    writable(*slot) = slots_[--poseCount_];
    return true;
}

bool Frame::keepOnlyPose(int slotId) {
    // `kNoPose` asks for the dominant pose. If the id has no slot, all poses stay.
    const PoseSlot* slot = findPose(slotId == kNoPose ? dominantPoseId_ : slotId);
    if (!slot) return false;

    slots_[0] = *slot;
    poseCount_ = 1;
    return true;
}

// Returns the first hit in slot order, not the nearest surface.
int Frame::poseAt(Point2D point) const {
    const Vector2D imagePoint = camera_.pixelRay(point).toVector2D();
    for (const PoseSlot& slot : poseSlots()) {
        if (slot.surface && slot.surface->isHitByRay(imagePoint, slot.pose)) return slot.id;
    }
    return kNoPose;
}

float Frame::poseCoverage(int slotId) const {
    const PoseSlot* slot = findPose(slotId);
    const float imageArea = outline_.signedArea();
    // An outline without area is caught here, before the division.
    if (!slot || !slot->surface || imageArea == 0.0f) return 0.0f;
    return slot->surface->clippedArea(slot->pose.inverse(), outline_) / imageArea;
}

}  // namespace kelm
