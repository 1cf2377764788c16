/*
 * Wraps a motion model so that measurements and queries take one path, whichever model is inside.
 * A measurement passes the confidence checks to the model, and the pose the model settles on, not
 * the measured one, goes on to the optional smoother. Prediction runs the same way: the model
 * extrapolates and the smoother then works on its answer. The factory functions differ in the
 * model they build and the parameters they pass.
 */
#include "pose/motion/MotionModelHolder.h"

#include <algorithm>
#include <utility>

#include "pose/motion/AlphaBetaMotionModels.h"
#include "pose/motion/DampedQuaternionMotionModel.h"
#include "pose/motion/KalmanMotionModels.h"
#include "pose/motion/PoseSmoother.h"

namespace kelm {
namespace {

template <typename Model, typename... Parameters>
std::unique_ptr<MotionModelHolder> holderOf(Parameters... parameters) {
    return std::make_unique<MotionModelHolder>(std::make_unique<Model>(parameters...));
}

}  // namespace

std::unique_ptr<MotionModelHolder> MotionModelHolder::createStatic() {
    return holderOf<MotionModel>();
}

std::unique_ptr<MotionModelHolder> MotionModelHolder::createDamped(float alpha, float beta, float damping) {
    return holderOf<DampedQuaternionMotionModel>(alpha, beta, damping);
}

std::unique_ptr<MotionModelHolder> MotionModelHolder::createAlphaBeta(float alpha, float beta) {
    return holderOf<AlphaBetaMotionModel>(alpha, beta);
}

std::unique_ptr<MotionModelHolder> MotionModelHolder::createQuaternionAlphaBeta(float alpha, float beta) {
    return holderOf<QuaternionAlphaBetaMotionModel>(alpha, beta);
}

std::unique_ptr<MotionModelHolder> MotionModelHolder::createTimedAlphaBeta(float alpha, float beta, float damping) {
    return holderOf<TimedAlphaBetaMotionModel>(alpha, beta, damping);
}

std::unique_ptr<MotionModelHolder> MotionModelHolder::createTimedQuaternionAlphaBeta(float alpha, float beta,
                                                                                     float damping) {
    return holderOf<TimedQuaternionAlphaBetaMotionModel>(alpha, beta, damping);
}

std::unique_ptr<MotionModelHolder> MotionModelHolder::createKalman() {
    return holderOf<KalmanMotionModel>();
}

std::unique_ptr<MotionModelHolder> MotionModelHolder::createTimedKalman() {
    return holderOf<TimedKalmanMotionModel>();
}

MotionModelHolder::MotionModelHolder(std::unique_ptr<MotionModel> model) : model_(std::move(model)) {}

std::unique_ptr<MotionModelHolder> MotionModelHolder::clone() const {
    auto holder = std::make_unique<MotionModelHolder>(model_->clone());
    // `PoseSmoother::clone` carries over the settings but no fade in progress.
    if (smoother_) holder->smoother_ = smoother_->clone();
    return holder;
}

void MotionModelHolder::enableSmoothing(uint32_t window, float projectionThreshold2, float translationThreshold2,
                                        float angleThreshold) {
    smoother_ = std::make_unique<PoseSmoother>(window, projectionThreshold2, translationThreshold2, angleThreshold);
    // A fade is timed from the jump that `PoseSmoother::update` records, so the 0 passed as time
    // does not affect it. Without a valid model, the smoother is started by the reset that the
    // next measurement causes.
    if (isValid()) smoother_->reset(currentPose(), 0, confidence());
}

void MotionModelHolder::reset(const Pose& pose, int32_t time, float confidence) {
    confidence = std::clamp(confidence, 0.0f, 1.0f);
    model_->reset(pose, time, confidence);
    if (smoother_) smoother_->reset(currentPose(), time, confidence);
}

void MotionModelHolder::update(const Pose& pose, int32_t time, float confidence) {
    constexpr float kLeastConfidence = 1e-6f;
    if (!isValid()) {
        reset(pose, time, confidence);
    } else if (confidence >= kLeastConfidence) {
        // The test above has settled the lower bound, and a NaN fails it too; 1.3 becomes 1 here.
        confidence = std::min(confidence, 1.0f);
        model_->update(pose, time, confidence);
        if (smoother_) smoother_->update(currentPose(), time, confidence);
    }
}

const Pose& MotionModelHolder::predictedPose(int32_t time) {
    if (!isValid()) return currentPose();
    model_->predict(time);
    return model_->predictedPose();
}

const Pose& MotionModelHolder::predictSmoothed(int32_t time) {
    if (!smoother_ || !smoother_->isValid()) return predictedPose(time);
    model_->predict(time);
    // The order matters: `update` compares the new pose with the smoother's own for that time and
    // may start a fade, which `predict` then applies. Right at a jump the weight is 1, so the
    // caller still gets the old pose. Asking for a pose can thus start a fade.
    smoother_->update(model_->predictedPose(), time, 1.0f);
    smoother_->predict(time);
    return smoother_->predictedPose();
}

}  // namespace kelm
