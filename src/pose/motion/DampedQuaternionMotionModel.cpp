/*
 * Predicts and corrects a pose whose translation and rotation quaternion do not affect each other.
 * Both corrections start from `predictedPose_`, damp the old velocity over the interval, add a
 * share of the residual to it, and return the prediction moved by another share.
 */
#include "pose/motion/DampedQuaternionMotionModel.h"

namespace kelm {
namespace {

/// `slerp` leaves its result slightly short, which would add up in a quaternion that is carried from frame to frame.
Quaternion turnedByPartOf(const Quaternion& turn, float fraction, const Quaternion& rotation) {
    return (Quaternion::slerp(Quaternion::identity(), turn, fraction) * rotation).normalized();
}

}  // namespace

std::unique_ptr<MotionModel> DampedQuaternionMotionModel::clone() const {
    return std::make_unique<DampedQuaternionMotionModel>(alpha_, beta_, damping_);
}

void DampedQuaternionMotionModel::reset(const Pose& pose, int32_t time, float confidence) {
    DampedMotionModel::reset(pose, time, confidence);
    rotationVelocity_.setIdentity();
}

Pose DampedQuaternionMotionModel::extrapolate(float steps) {
    return {(travelledRotation(rotationVelocity_, steps) * currentPose_.quaternion()).normalized(),
            currentPose_.translation() + travelledSteps(steps) * velocity_};
}

Pose DampedQuaternionMotionModel::correct(const Pose& measured, float steps, float confidence) {
    return {correctRotation(measured.quaternion(), steps, confidence),
            correctTranslation(measured.translation(), steps, confidence)};
}

Vector3D DampedQuaternionMotionModel::correctTranslation(const Vector3D& measured, float steps, float confidence) {
    constexpr float kSquaredJump = 1.0f;
    const Vector3D& predicted = predictedPose_.translation();
    const Vector3D residual = measured - predicted;

    // A jump enters the velocity too, with the same gain as a small residual.
    velocity_ = dampingFactor(steps) * velocity_ + confidence * beta_ / steps * residual;
    // With confidence 1 and alpha 0.5, a residual of length 0.5 moves the prediction by 0.25. One
    // of (0.6, 0.8, 0) has squared length 1, so the measurement replaces the prediction whatever
    // its confidence.
    return residual.squaredLength() < kSquaredJump ? predicted + confidence * alpha_ * residual : measured;
}

Quaternion DampedQuaternionMotionModel::correctRotation(const Quaternion& measured, float steps, float confidence) {
    const Quaternion& predicted = predictedPose_.quaternion();
    // Its sign does not matter: `slerp` takes the shorter arc.
    const Quaternion residual = measured * predicted.inverse();

    // A rotation is damped by taking that fraction of its turn from identity: factor 1 keeps it
    // whole, and 0 leaves no rotation. This comes first, so that the new share of the residual is
    // not damped.
    const Quaternion damped = Quaternion::slerp(Quaternion::identity(), rotationVelocity_, dampingFactor(steps));
    rotationVelocity_ = turnedByPartOf(residual, confidence * beta_ / steps, damped);
    return turnedByPartOf(residual, confidence * alpha_, predicted);
}

}  // namespace kelm
