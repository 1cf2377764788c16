#pragma once

#include <cstdint>

#include "pose/motion/MotionModel.h"

namespace kelm {

/// The base of the models that predict to the time of each measurement and then correct that prediction. They count
/// time in steps of 10 ms.
///
/// A measurement that is not newer than the last is dropped. One that is can raise the confidence but never lowers
/// it, and a second without any ends it.
class TimedMotionModel : public MotionModel {
public:
    void reset(const Pose& pose, int32_t time, float confidence) override;
    void update(const Pose& pose, int32_t time, float confidence) override;

    /// A time that is not after the last measurement gives the current pose.
    void predict(int32_t time) final;

    [[nodiscard]] float confidence(int32_t time) const override;

protected:
    /// Since the last measurement; not positive for a time that is not after it.
    [[nodiscard]] float stepsSince(int32_t time) const;

private:
    /// The pose that many steps after the last measurement.
    [[nodiscard]] virtual Pose extrapolate(float steps) = 0;

    /// The new current pose, given a measurement that many steps after the last and `predictedPose_` for that time.
    [[nodiscard]] virtual Pose correct(const Pose& measured, float steps, float confidence) = 0;

    int32_t lastTime_ = 0;
};

/// The base of the timed alpha-beta trackers, whose velocities die away between measurements and whose confidence
/// fades linearly: the faster, the less sure both the last measurement and the prediction for it were.
class DampedMotionModel : public TimedMotionModel {
public:
    /// `alpha` and `beta` are the gains with which a measurement of confidence 1 corrects the pose and the velocities.
    /// In s steps the velocities fall to e^(-`damping` s) of their value.
    DampedMotionModel(float alpha, float beta, float damping) : alpha_(alpha), beta_(beta), damping_(damping) {}

    void reset(const Pose& pose, int32_t time, float confidence) override;
    void update(const Pose& pose, int32_t time, float confidence) final;
    [[nodiscard]] float confidence(int32_t time) const final;

protected:
    /// How many steps at the undamped velocity cover the same way as `steps` damped ones.
    [[nodiscard]] float travelledSteps(float steps) const;

    /// The mean of the damped velocity over `steps`, as a fraction of its first value.
    [[nodiscard]] float dampingFactor(float steps) const { return travelledSteps(steps) / steps; }

    /// The rotation that `travelledSteps` of the rotation `perStep` add up to.
    [[nodiscard]] Quaternion travelledRotation(const Quaternion& perStep, float steps) const;

    const float alpha_;
    const float beta_;
    const float damping_;
    Vector3D velocity_;  ///< Translation per step.

private:
    float decay_ = 1.0f;  ///< The fraction of the confidence that is left after one step; it may be negative.
};

}  // namespace kelm
