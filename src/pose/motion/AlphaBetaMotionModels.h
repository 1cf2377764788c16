#pragma once

#include "pose/motion/MotionModel.h"
#include "pose/motion/TimedMotionModel.h"

namespace kelm {

/// The base of the alpha-beta trackers that ignore time and move one step with each update. Their confidence is 1.
class SteppedMotionModel : public MotionModel {
public:
    /// `alpha` and `beta` are the gains with which a measurement corrects the pose and the velocities.
    SteppedMotionModel(float alpha, float beta) : alpha_(alpha), beta_(beta) {}

    void reset(const Pose& pose, int32_t time, float confidence) override;
    void update(const Pose& pose, int32_t time, float confidence) final;

    /// Gives the pose one step after the last update, however often it is called.
    void predict(int32_t time) final;

protected:
    const float alpha_;
    const float beta_;
    Vector3D velocity_;  ///< Translation per step.

private:
    [[nodiscard]] virtual Pose extrapolate() const = 0;

    /// The new current pose, given a measurement and `predictedPose_`.
    [[nodiscard]] virtual Pose correct(const Pose& measured, float confidence) = 0;

    bool predictionStale_ = true;
};

/// Tracks translation and rotation apart, with the same gains whatever the confidence of a measurement.
class AlphaBetaMotionModel final : public SteppedMotionModel {
public:
    using SteppedMotionModel::SteppedMotionModel;

    [[nodiscard]] std::unique_ptr<MotionModel> clone() const override;
    void reset(const Pose& pose, int32_t time, float confidence) override;

private:
    [[nodiscard]] Pose extrapolate() const override;
    [[nodiscard]] Pose correct(const Pose& measured, float confidence) override;

    Vector3D rotationVelocity_;  ///< Rotation vector per step, in object coordinates.
};

/// Tracks the rigid motion of a step in camera coordinates. It takes the velocities from the latest corrections
/// without adding them up, and so lags behind a steady motion.
class QuaternionAlphaBetaMotionModel final : public SteppedMotionModel {
public:
    using SteppedMotionModel::SteppedMotionModel;

    [[nodiscard]] std::unique_ptr<MotionModel> clone() const override;
    void reset(const Pose& pose, int32_t time, float confidence) override;

private:
    [[nodiscard]] Pose extrapolate() const override;
    [[nodiscard]] Pose correct(const Pose& measured, float confidence) override;

    Quaternion rotationVelocity_;
};

/// The timed and damped form of `AlphaBetaMotionModel`.
class TimedAlphaBetaMotionModel final : public DampedMotionModel {
public:
    using DampedMotionModel::DampedMotionModel;

    [[nodiscard]] std::unique_ptr<MotionModel> clone() const override;
    void reset(const Pose& pose, int32_t time, float confidence) override;

private:
    [[nodiscard]] Pose extrapolate(float steps) override;
    [[nodiscard]] Pose correct(const Pose& measured, float steps, float confidence) override;

    Vector3D rotationVelocity_;
};

/// The timed form of `QuaternionAlphaBetaMotionModel`. Damping acts on its predictions only.
class TimedQuaternionAlphaBetaMotionModel final : public DampedMotionModel {
public:
    using DampedMotionModel::DampedMotionModel;

    [[nodiscard]] std::unique_ptr<MotionModel> clone() const override;
    void reset(const Pose& pose, int32_t time, float confidence) override;

private:
    [[nodiscard]] Pose extrapolate(float steps) override;
    [[nodiscard]] Pose correct(const Pose& measured, float steps, float confidence) override;

    Quaternion rotationVelocity_;
};

}  // namespace kelm
