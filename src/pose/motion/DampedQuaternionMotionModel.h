#pragma once

#include "pose/motion/TimedMotionModel.h"

namespace kelm {

/// The model of tracked targets: an alpha-beta tracker that treats translation and rotation apart. A measured
/// translation 1 or more away from the predicted one is a jump, and is taken as it is.
class DampedQuaternionMotionModel final : public DampedMotionModel {
public:
    using DampedMotionModel::DampedMotionModel;

    [[nodiscard]] std::unique_ptr<MotionModel> clone() const override;
    void reset(const Pose& pose, int32_t time, float confidence) override;

private:
    [[nodiscard]] Pose extrapolate(float steps) override;
    [[nodiscard]] Pose correct(const Pose& measured, float steps, float confidence) override;

    [[nodiscard]] Vector3D correctTranslation(const Vector3D& measured, float steps, float confidence);
    [[nodiscard]] Quaternion correctRotation(const Quaternion& measured, float steps, float confidence);

    Quaternion rotationVelocity_;  ///< Rotation per step, in camera coordinates.
};

}  // namespace kelm
