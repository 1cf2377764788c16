/*
 * Keeps targets at stable indices and applies the steps of a frame to those that are tracked.
 * Untracking leaves a target in the list, where `addTarget` can take it up again. Gravity samples
 * are stored by `setGravity` and reach the targets in `commitFrame`.
 */
#include "engine/targets/TargetSet.h"

#include <algorithm>

#include "pose/motion/MotionModelHolder.h"

namespace kelm {

TargetSet::TargetSet() = default;
// Defined here because destroying `motionModel_` needs the complete type, which the header only
// declares.
TargetSet::~TargetSet() = default;

int TargetSet::addTarget(int id) {
    for (int index = 0; index < size(); ++index) {
        TrackedTarget& target = *targets_[index];
        // A tracked target at 0.3 or less is taken over too, so two calls for one id with no
        // confidence set in between give the same index.
        if (target.id() != id || target.isHeld()) continue;

        target.activate();
        target.setMotionModel(motionModel());
        return index;
    }
    append(makeRef<TrackedTarget>(id, motionModel()));
    return size() - 1;
}

TrackedTarget& TargetSet::resetTarget(int index) {
    TrackedTarget& target = *targets_[index];
    if (target.isTracked()) target.untrack();
    return target;
}

void TargetSet::resetAllExcept(int index) {
    for (int other = 0; other < size(); ++other) {
        if (other != index) targets_[other]->untrack();
    }
}

void TargetSet::dropWeakTargets(float threshold) {
    // The reference confidence fades by a tenth per commit, so from 1 it takes 66 commits without
    // a measurement to get below this.
    constexpr float kUnconfirmed = 0.001f;
    for (const TargetPtr& target : targets_) {
        const bool isWeak = target->currentConfidence() < threshold && target->referenceConfidence() < kUnconfirmed;
        if (target->isTracked() && isWeak) target->untrack();
    }
}

void TargetSet::clearConfidences() {
    for (const TargetPtr& target : targets_) {
        if (target->isTracked()) target->setConfidence(0.0f);
    }
}

float TargetSet::bestConfidence() const {
    float best = 0.0f;
    for (const TargetPtr& target : targets_) {
        if (target->isTracked()) best = std::max(best, target->currentConfidence());
    }
    return best;
}

int TargetSet::trackedCount() const {
    return static_cast<int>(std::count_if(begin(), end(), [](const TargetPtr& target) { return target->isTracked(); }));
}

void TargetSet::commitFrame(uint32_t time) {
    for (const TargetPtr& target : targets_) {
        if (!target->isTracked()) continue;
        target->commit(time);
        // Must follow `commit`, since it uses the reference pose that `commit` has just settled.
        target->updateGravity(gravity_);
    }
}

void TargetSet::setGravity(const Vector3D& gravity, bool valid) {
    previousGravityValid_ = std::exchange(gravityValid_, valid);
    // Needs the old `gravity_`, so it comes before the assignment.
    if (hasRotation()) rotation_ = Quaternion::fromTwoVectors(gravity_, gravity);
    gravity_ = gravity;
}

void TargetSet::setMotionModel(const MotionModelHolder* prototype) {
    if (prototype != motionModel()) motionModel_ = prototype ? prototype->clone() : nullptr;
}

}  // namespace kelm
