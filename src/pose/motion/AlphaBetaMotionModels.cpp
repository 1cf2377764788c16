/*
 * Implements four alpha-beta trackers, which extrapolate the current pose by their velocities and
 * feed part of the residual between that prediction and the measured pose back into pose and
 * velocities. Two treat translation and rotation apart, through `displacementBetween` and
 * `displaced`; the other two compose rigid motions, so that a rotation also moves the translation.
 * Each class owns its rotation velocity, and its `reset` must clear that besides calling the base.
 */
#include "pose/motion/AlphaBetaMotionModels.h"

#include <algorithm>
#include <cmath>

#include "math/Scalar.h"

namespace kelm {
namespace {

/// A translation in camera coordinates and a rotation vector in object coordinates.
struct Displacement {
    Vector3D translation;
    Vector3D rotation;
};

/// Zero for a rotation so near to none, or to a half turn, that its matrix shows no axis.
Vector3D rotationVectorOf(const Matrix3x3& m) {
    constexpr float kSmallestSine = 0.001f;
    // Rounding can push the trace outside -1 to 3, where `acos` would give NaN.
    const float angle = std::acos(std::clamp((m.trace() - 1.0f) / 2.0f, -1.0f, 1.0f));
    const float sine = core::fastSin(angle);
    if (!(sine > kSmallestSine)) return {};
    // The differences hold 2 sin(angle) times the unit axis, so the factor leaves angle times
    // axis. A quarter turn about z has differences (0, 0, 2) and sine 1, which gives (0, 0,
    // 1.571).
    return 0.5f * angle / sine * Vector3D(m(2, 1) - m(1, 2), m(0, 2) - m(2, 0), m(1, 0) - m(0, 1));
}

Displacement displacementBetween(const Pose& from, const Pose& to) {
    return {to.translation() - from.translation(),
            rotationVectorOf(from.rotationMatrix().transpose() * to.rotationMatrix())};
}

Pose displaced(const Pose& pose, const Displacement& displacement, float factor) {
    constexpr float kSmallestAngle = 0.001f;
    Matrix3x3 rotation = pose.rotationMatrix();
    const float angle = factor * displacement.rotation.length();
    // The vector's length is its angle. Below the limit only the translation moves, so a zero
    // vector, which has no axis, does not reach `rotate`.
    if (std::abs(angle) > kSmallestAngle) rotation.rotate(displacement.rotation, angle);
    return {rotation, pose.translation() + factor * displacement.translation};
}

/// That fraction of the rotation, with that fraction of the translation.
Pose partOf(const Pose& motion, float fraction) {
    return {Quaternion::slerp(Quaternion::identity(), motion.quaternion(), fraction), fraction * motion.translation()};
}

}  // namespace

// `predictionStale_` may keep either value: at zero velocity an extrapolation gives the pose that
// the base has just stored as the prediction.
void SteppedMotionModel::reset(const Pose& pose, int32_t time, float /*confidence*/) {
    MotionModel::reset(pose, time, 1.0f);
    velocity_ = {};
}

void SteppedMotionModel::update(const Pose& pose, int32_t time, float confidence) {
    // `correct` measures against `predictedPose_`, which must belong to this step even if the
    // caller asked for no prediction. If it did, this call changes nothing.
    predict(time);
    currentPose_ = correct(pose, confidence);
    predictionStale_ = true;
}

void SteppedMotionModel::predict(int32_t /*time*/) {
    if (predictionStale_) predictedPose_ = extrapolate();
    predictionStale_ = false;
}

std::unique_ptr<MotionModel> AlphaBetaMotionModel::clone() const {
    return std::make_unique<AlphaBetaMotionModel>(alpha_, beta_);
}

void AlphaBetaMotionModel::reset(const Pose& pose, int32_t time, float confidence) {
    SteppedMotionModel::reset(pose, time, confidence);
    rotationVelocity_ = {};
}

Pose AlphaBetaMotionModel::extrapolate() const {
    return displaced(currentPose_, {velocity_, rotationVelocity_}, 1.0f);
}

// With alpha 0.5 and beta 0.1, an object at rest at x = 0 and measured at x = 1 moves to 0.5 with
// velocity 0.1, so the next prediction is 0.6.
Pose AlphaBetaMotionModel::correct(const Pose& measured, float /*confidence*/) {
    const Displacement residual = displacementBetween(predictedPose_, measured);
    velocity_ += beta_ * residual.translation;
    rotationVelocity_ += beta_ * residual.rotation;
    return displaced(predictedPose_, residual, alpha_);
}

std::unique_ptr<MotionModel> QuaternionAlphaBetaMotionModel::clone() const {
    return std::make_unique<QuaternionAlphaBetaMotionModel>(alpha_, beta_);
}

void QuaternionAlphaBetaMotionModel::reset(const Pose& pose, int32_t time, float confidence) {
    SteppedMotionModel::reset(pose, time, confidence);
    rotationVelocity_.setIdentity();
}

Pose QuaternionAlphaBetaMotionModel::extrapolate() const {
    return Pose(rotationVelocity_, velocity_).compose(currentPose_);
}

Pose QuaternionAlphaBetaMotionModel::correct(const Pose& measured, float confidence) {
    const Pose correction = partOf(measured.composeInverse(predictedPose_), confidence * alpha_);
    // The rotation just applied replaces the old velocity, while `velocity_` only moves part of
    // the way towards the translation just applied.
    rotationVelocity_ = correction.quaternion();
    velocity_ += confidence * beta_ * (correction.translation() - velocity_);
    return correction.compose(predictedPose_);
}

std::unique_ptr<MotionModel> TimedAlphaBetaMotionModel::clone() const {
    return std::make_unique<TimedAlphaBetaMotionModel>(alpha_, beta_, damping_);
}

void TimedAlphaBetaMotionModel::reset(const Pose& pose, int32_t time, float confidence) {
    DampedMotionModel::reset(pose, time, confidence);
    rotationVelocity_ = {};
}

Pose TimedAlphaBetaMotionModel::extrapolate(float steps) {
    return displaced(currentPose_, {velocity_, rotationVelocity_}, travelledSteps(steps));
}

Pose TimedAlphaBetaMotionModel::correct(const Pose& measured, float steps, float confidence) {
    const Displacement residual = displacementBetween(predictedPose_, measured);
    const float retained = dampingFactor(steps);
    // The residual built up over the whole interval, so the division, for which `steps` must not
    // be 0, makes it a change per step: confidence 1, beta 0.2 and 2 steps give 0.1.
    const float gain = confidence * beta_ / steps;
    velocity_ = retained * velocity_ + gain * residual.translation;
    rotationVelocity_ = retained * rotationVelocity_ + gain * residual.rotation;
    return displaced(predictedPose_, residual, confidence * alpha_);
}

std::unique_ptr<MotionModel> TimedQuaternionAlphaBetaMotionModel::clone() const {
    return std::make_unique<TimedQuaternionAlphaBetaMotionModel>(alpha_, beta_, damping_);
}

void TimedQuaternionAlphaBetaMotionModel::reset(const Pose& pose, int32_t time, float confidence) {
    DampedMotionModel::reset(pose, time, confidence);
    rotationVelocity_.setIdentity();
}

Pose TimedQuaternionAlphaBetaMotionModel::extrapolate(float steps) {
    return Pose(travelledRotation(rotationVelocity_, steps), travelledSteps(steps) * velocity_).compose(currentPose_);
}

Pose TimedQuaternionAlphaBetaMotionModel::correct(const Pose& measured, float steps, float confidence) {
    const Pose residual = measured.composeInverse(predictedPose_);
    const float gain = confidence * beta_ / steps;
    rotationVelocity_ = Quaternion::slerp(rotationVelocity_, residual.quaternion(), gain);
    // Nothing of the old `velocity_` remains, whereas the rotation velocity turns from its old
    // value towards the residual.
    velocity_ = gain * residual.translation();
    return partOf(residual, confidence * alpha_).compose(predictedPose_);
}

}  // namespace kelm
