/*
 * Keeps the measured pose as both estimate and prediction, which leaves `predict` nothing to do.
 */
#include "pose/motion/MotionModel.h"

namespace kelm {

std::unique_ptr<MotionModel> MotionModel::clone() const {
    return std::make_unique<MotionModel>();
}

void MotionModel::reset(const Pose& pose, int32_t /*time*/, float confidence) {
    currentPose_ = pose;
    predictedPose_ = pose;
    confidence_ = confidence;
    valid_ = true;
}

void MotionModel::update(const Pose& pose, int32_t /*time*/, float /*confidence*/) {
    currentPose_ = pose;
    predictedPose_ = pose;
}

void MotionModel::predict(int32_t /*time*/) {}

float MotionModel::confidence(int32_t /*time*/) const {
    return confidence_;
}

// The poses stay readable as they were. A later `update` does not make the model valid again; that
// takes a `reset`.
void MotionModel::invalidate() {
    valid_ = false;
    confidence_ = 0.0f;
}

}  // namespace kelm
