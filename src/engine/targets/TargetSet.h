#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/targets/TrackedTarget.h"

namespace kelm {

/// A list of targets, with the last two gravity samples and the motion model that its new targets get.
///
/// No target leaves the list on its own, so an index stays good until `clear`; one that is no longer tracked is used
/// again by `addTarget`. Sets may share targets, as a module's does with the engine's.
class TargetSet {
public:
    TargetSet();
    TargetSet(const TargetSet&) = delete;
    TargetSet& operator=(const TargetSet&) = delete;
    ~TargetSet();

    [[nodiscard]] int size() const { return static_cast<int>(targets_.size()); }
    [[nodiscard]] bool empty() const { return targets_.empty(); }

    /// Over the handles, none of which is empty.
    [[nodiscard]] auto begin() const { return targets_.begin(); }
    [[nodiscard]] auto end() const { return targets_.end(); }

    /// Unchecked, like the index of every other operation but `find`.
    [[nodiscard]] TrackedTarget& operator[](int index) { return *targets_[index]; }
    [[nodiscard]] const TrackedTarget& operator[](int index) const { return *targets_[index]; }

    /// Null for an index outside the list.
    [[nodiscard]] TrackedTarget* find(int index) { return contains(index) ? targets_[index].get() : nullptr; }
    [[nodiscard]] const TrackedTarget* find(int index) const {
        return contains(index) ? targets_[index].get() : nullptr;
    }

    /// The index of a tracked target for the object `id`, with a fresh motion model: the first of that id which is not
    /// held, or else a new one. So a second object with the id of a held one gets a target of its own.
    int addTarget(int id);

    /// Shares a target of another set.
    void append(TargetPtr target) { targets_.push_back(std::move(target)); }

    /// Lets go of the targets. The gravity samples and the motion model stay.
    void clear() { targets_.clear(); }

    void activateTarget(int index) { targets_[index]->activate(); }

    /// Untracks a target, if it is tracked.
    TrackedTarget& resetTarget(int index);

    /// These two untrack every target, but for the one at `index`, which may be none.
    void resetAllExcept(int index);
    void resetAll() { resetAllExcept(-1); }

    /// Untracks the targets whose current confidence is below `threshold` and that no frame has confirmed.
    void dropWeakTargets(float threshold);

    /// Clears the current confidence of the tracked targets.
    void clearConfidences();

    /// The highest current confidence of a tracked target; 0 without one.
    [[nodiscard]] float bestConfidence() const;
    [[nodiscard]] int trackedCount() const;

    /// Commits every tracked target, and gives it the gravity sample.
    void commitFrame(uint32_t time);

    /// Takes the next sample of the direction of gravity in camera coordinates. It is stored even if it is not valid.
    void setGravity(const Vector3D& gravity, bool valid);
    [[nodiscard]] const Vector3D& gravity() const { return gravity_; }
    [[nodiscard]] bool isGravityValid() const { return gravityValid_; }

    /// Whether the last two samples were valid.
    [[nodiscard]] bool hasRotation() const { return previousGravityValid_ && gravityValid_; }

    /// The shortest rotation from one sample to the next, for the last two in a row that were valid.
    [[nodiscard]] const Quaternion& rotation() const { return rotation_; }

    /// Keeps a clone of `prototype`, or none, for `addTarget`. The targets keep the models that they have.
    void setMotionModel(const MotionModelHolder* prototype);
    [[nodiscard]] const MotionModelHolder* motionModel() const { return motionModel_.get(); }

private:
    [[nodiscard]] bool contains(int index) const { return index >= 0 && index < size(); }

    std::vector<TargetPtr> targets_;
    Vector3D gravity_{0.0f, 0.0f, 1.0f};
    Quaternion rotation_;
    bool previousGravityValid_ = false;
    bool gravityValid_ = false;
    std::unique_ptr<MotionModelHolder> motionModel_;
};

}  // namespace kelm
