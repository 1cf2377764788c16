#pragma once

#include <cstdint>
#include <memory>

#include "math/geometry/Pose.h"

namespace kelm {

/// The milliseconds from one reading of a wrapping 32-bit clock to another; negative if `to` is the earlier one.
[[nodiscard]] constexpr int32_t millisecondsBetween(int32_t from, int32_t to) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

/// Follows the pose of one object from measurements, each with a time and a confidence from 0 to 1. Times are
/// milliseconds of one clock, which may wrap.
///
/// This class is also the model of an object at rest: it predicts the last pose, with the confidence of the reset.
class MotionModel {
public:
    MotionModel() = default;
    MotionModel(const MotionModel&) = delete;
    MotionModel& operator=(const MotionModel&) = delete;
    virtual ~MotionModel() = default;

    /// A model of the same class and parameters that has seen no measurement.
    [[nodiscard]] virtual std::unique_ptr<MotionModel> clone() const;

    /// Starts afresh, at rest, from a first measurement.
    virtual void reset(const Pose& pose, int32_t time, float confidence);

    /// Takes a further measurement.
    virtual void update(const Pose& pose, int32_t time, float confidence);

    /// Writes `predictedPose`.
    virtual void predict(int32_t time);

    /// How much of the stored confidence is left at that time.
    [[nodiscard]] virtual float confidence(int32_t time) const;

    /// The estimate at the last reset or update.
    [[nodiscard]] const Pose& currentPose() const { return currentPose_; }
    [[nodiscard]] const Pose& predictedPose() const { return predictedPose_; }
    [[nodiscard]] float storedConfidence() const { return confidence_; }

    /// True from a reset until `invalidate`.
    [[nodiscard]] bool isValid() const { return valid_; }
    void invalidate();

protected:
    void predictCurrentPose() { predictedPose_.setMatrix4x4(currentPose_.toMatrix4x4()); }

    Pose currentPose_{Quaternion::identity(), Vector3D()};
    Pose predictedPose_;
    float confidence_ = 0.0f;

private:
    bool valid_ = false;
};

}  // namespace kelm
