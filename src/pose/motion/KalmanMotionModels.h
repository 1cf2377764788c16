#pragma once

#include "pose/motion/KalmanFilter.h"
#include "pose/motion/MotionModel.h"
#include "pose/motion/TimedMotionModel.h"

namespace kelm {

/// Filters each Euler angle and each coordinate of the translation as a value of constant rate. It ignores time and
/// confidence: every update is one step, leaves the prediction for the next one ready, and has confidence 1.
class KalmanMotionModel final : public MotionModel {
public:
    KalmanMotionModel();

    [[nodiscard]] std::unique_ptr<MotionModel> clone() const override;
    void reset(const Pose& pose, int32_t time, float confidence) override;
    void update(const Pose& pose, int32_t time, float confidence) override;

private:
    void predictNextStep();

    KalmanFilter filter_;
};

/// Filters translation and rotation quaternion with their velocities, over the time that really passed. The confidence
/// and the interval of a measurement set the noise for the one after it.
class TimedKalmanMotionModel final : public TimedMotionModel {
public:
    TimedKalmanMotionModel();

    [[nodiscard]] std::unique_ptr<MotionModel> clone() const override;
    void reset(const Pose& pose, int32_t time, float confidence) override;

private:
    [[nodiscard]] Pose extrapolate(float steps) override;
    [[nodiscard]] Pose correct(const Pose& measured, float steps, float confidence) override;

    void setTransition(float steps);
    void setRotationTransition(float steps);
    void setProcessNoise(float steps);

    KalmanFilter filter_;
};

}  // namespace kelm
