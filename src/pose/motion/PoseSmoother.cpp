/*
 * Passes poses through until one jumps, then blends the jump away. `update` stores the new pose
 * untouched and, on a jump, the offset that leads back to the pose due before it; `predict` puts a
 * shrinking share of that offset on top of the stored pose. As it uses the latest pose,
 * measurements that arrive during a fade still show.
 */
#include "pose/motion/PoseSmoother.h"

#include <cmath>

namespace kelm {
namespace {

float halfAngleBetween(const Quaternion& from, const Quaternion& to) {
    const Quaternion turn = to * from.conjugate();
    // The `abs` makes q and -q, which are the same rotation, give the same result, from 0 to π /
    // 2. A turn of 90° gives π / 4.
    return std::atan2(turn.vector().length(), std::abs(turn.w));
}

Vector2D projectedAxisPoint(const Pose& pose) {
    return pose.transformPoint({0.0f, 0.0f, 1.0f}).toVector2D();
}

}  // namespace

PoseSmoother::PoseSmoother(uint32_t window, float projectionThreshold2, float translationThreshold2,
                           float angleThreshold)
    : window_(static_cast<int32_t>(window)),
      projectionThreshold2_(projectionThreshold2),
      translationThreshold2_(translationThreshold2),
      angleThreshold_(angleThreshold) {}

std::unique_ptr<MotionModel> PoseSmoother::clone() const {
    return std::make_unique<PoseSmoother>(static_cast<uint32_t>(window_), projectionThreshold2_, translationThreshold2_,
                                          angleThreshold_);
}

void PoseSmoother::reset(const Pose& pose, int32_t time, float confidence) {
    MotionModel::reset(pose, time, confidence);
    blending_.reset();
}

void PoseSmoother::update(const Pose& pose, int32_t time, float confidence) {
    // Must run before the jump test: it drops a fade that is over, so that a new jump can be seen,
    // and brings `predictedPose_` to `time`.
    predict(time);
    if (!blending_ && isJump(predictedPose_, pose)) {
        const Pose offset = predictedPose_.composeInverse(pose);
        blending_ = Jump{time, offset.quaternion(), offset.translation()};
    }
    currentPose_ = pose;
    confidence_ = confidence;
}

void PoseSmoother::predict(int32_t time) {
    predictCurrentPose();
    if (!blending_) return;

    const int32_t elapsed = millisecondsBetween(blending_->time, time);
    if (elapsed < 0) return;
    // Also keeps a window of 0 from reaching the division below.
    if (elapsed >= window_) {
        blending_.reset();
        return;
    }

    // Falls from 1 towards 0: 50 ms into a window of 200 ms it is 150 / 200 = 0.75.
    const float weight = static_cast<float>(window_ - elapsed) / static_cast<float>(window_);
    const Pose offset(Quaternion::slerp(Quaternion::identity(), blending_->offsetRotation, weight),
                      weight * blending_->offsetTranslation);
    predictedPose_ = offset.compose(currentPose_);
}

bool PoseSmoother::isJump(const Pose& from, const Pose& to) const {
    return (to.translation() - from.translation()).squaredLength() > translationThreshold2_ ||
           halfAngleBetween(from.quaternion(), to.quaternion()) > angleThreshold_ ||
           (projectedAxisPoint(to) - projectedAxisPoint(from)).squaredLength() > projectionThreshold2_;
}

}  // namespace kelm
