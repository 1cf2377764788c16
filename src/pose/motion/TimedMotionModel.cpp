/*
 * Keeps the time of the last accepted measurement and counts later times in steps from it. An
 * update predicts to the measurement's time, lets the derived model correct that prediction, and
 * then moves the reference time on. The damped variant adds a confidence that fades at a rate
 * worked out anew with each accepted measurement.
 */
#include "pose/motion/TimedMotionModel.h"

#include <algorithm>
#include <cmath>

namespace kelm {

void TimedMotionModel::reset(const Pose& pose, int32_t time, float confidence) {
    MotionModel::reset(pose, time, confidence);
    lastTime_ = time;
}

void TimedMotionModel::update(const Pose& pose, int32_t time, float confidence) {
    const float steps = stepsSince(time);
    if (steps <= 0.0f) return;

    // `correct` can rely on the `predictedPose_` set here. The confidence below still fades from
    // the old `lastTime_`, so that is changed last.
    predict(time);
    currentPose_ = correct(pose, steps, confidence);
    confidence_ = std::max(confidence, this->confidence(time));
    lastTime_ = time;
}

void TimedMotionModel::predict(int32_t time) {
    if (const float steps = stepsSince(time); steps > 0.0f) {
        predictedPose_ = extrapolate(steps);
    } else {
        predictCurrentPose();
    }
}

float TimedMotionModel::confidence(int32_t time) const {
    constexpr float kMaxUnmeasuredSteps = 100.0f;
    return stepsSince(time) <= kMaxUnmeasuredSteps ? confidence_ : 0.0f;
}

float TimedMotionModel::stepsSince(int32_t time) const {
    constexpr float kMillisecondsPerStep = 10.0f;
    return static_cast<float>(millisecondsBetween(lastTime_, time)) / kMillisecondsPerStep;
}

void DampedMotionModel::reset(const Pose& pose, int32_t time, float confidence) {
    TimedMotionModel::reset(pose, time, confidence);
    velocity_ = {};
    decay_ = 1.0f;
}

void DampedMotionModel::update(const Pose& pose, int32_t time, float confidence) {
    const float steps = stepsSince(time);
    if (steps <= 0.0f) return;

    // Read before the base update, which changes both the stored confidence and the time it fades
    // from.
    const float confidenceLeft = this->confidence(time);
    TimedMotionModel::update(pose, time, confidence);
    // Spreads the product of both doubts over the gap: confidence 0.8, 0.5 left and 2 steps give 1
    // - 0.2 · 0.5 / 2 = 0.95.
    decay_ = 1.0f - (1.0f - confidence) * (1.0f - confidenceLeft) / steps;
}

float DampedMotionModel::confidence(int32_t time) const {
    const float steps = std::max(stepsSince(time), 0.0f);
    // Equals 1 - (1 - `decay_`) · steps, cut off at 0: a decay of 0.95 leaves 0.8 after 4 steps.
    const float retained = std::max(std::fma(decay_, steps, 1.0f - steps), 0.0f);
    return retained * TimedMotionModel::confidence(time);
}

float DampedMotionModel::travelledSteps(float steps) const {
    constexpr float kNoDamping = 0.001f;
    // The integral of e^(-`damping_` s) over `steps`: 0.1 and 10 steps give about 6.32. The
    // threshold also keeps a damping of 0 out of the division.
    return damping_ > kNoDamping ? (1.0f - std::exp(-damping_ * steps)) / damping_ : steps;
}

Quaternion DampedMotionModel::travelledRotation(const Quaternion& perStep, float steps) const {
    // `slerp` is too coarse on short arcs to be taken many times beyond their end.
    return Quaternion::exp(travelledSteps(steps) * perStep.normalized().log());
}

}  // namespace kelm
