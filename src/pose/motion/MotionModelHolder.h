#pragma once

#include <cstdint>
#include <memory>

#include "math/geometry/Pose.h"
#include "pose/motion/MotionModel.h"

namespace kelm {

/// A motion model and, optionally, a `PoseSmoother` on its output. It guards them against confidences outside 0 to 1,
/// and starts them afresh with the first measurement after `invalidate`.
///
/// Times are milliseconds of one clock, which may wrap. A returned pose lasts until the next call that is not const.
class MotionModelHolder {
public:
    /// A holder without a smoother for each kind of model, in this order: `MotionModel`, `DampedQuaternionMotionModel`,
    /// those of "AlphaBetaMotionModels.h" and those of "KalmanMotionModels.h".
    [[nodiscard]] static std::unique_ptr<MotionModelHolder> createStatic();
    [[nodiscard]] static std::unique_ptr<MotionModelHolder> createDamped(float alpha, float beta, float damping);
    [[nodiscard]] static std::unique_ptr<MotionModelHolder> createAlphaBeta(float alpha, float beta);
    [[nodiscard]] static std::unique_ptr<MotionModelHolder> createQuaternionAlphaBeta(float alpha, float beta);
    [[nodiscard]] static std::unique_ptr<MotionModelHolder> createTimedAlphaBeta(float alpha, float beta,
                                                                                 float damping);
    [[nodiscard]] static std::unique_ptr<MotionModelHolder> createTimedQuaternionAlphaBeta(float alpha, float beta,
                                                                                           float damping);
    [[nodiscard]] static std::unique_ptr<MotionModelHolder> createKalman();
    [[nodiscard]] static std::unique_ptr<MotionModelHolder> createTimedKalman();

    /// `model` is not null.
    explicit MotionModelHolder(std::unique_ptr<MotionModel> model);

    /// A holder of the same configuration that has seen no measurement.
    [[nodiscard]] std::unique_ptr<MotionModelHolder> clone() const;

    /// Installs a new `PoseSmoother` with these parameters, which starts from the current pose.
    void enableSmoothing(uint32_t window, float projectionThreshold2, float translationThreshold2,
                         float angleThreshold);
    void removeSmoother() { smoother_.reset(); }

    void reset(const Pose& pose, int32_t time, float confidence);

    /// Resets a model that is not valid. A valid one ignores a measurement with a confidence below 1e-6.
    void update(const Pose& pose, int32_t time, float confidence);

    /// Drops the confidence to 0. The smoother carries on until the next measurement.
    void invalidate() { model_->invalidate(); }

    /// The model's prediction; its current pose while it is not valid.
    [[nodiscard]] const Pose& predictedPose(int32_t time);

    /// The prediction as it comes out of the smoother, if there is one.
    [[nodiscard]] const Pose& predictSmoothed(int32_t time);

    [[nodiscard]] float confidenceAt(int32_t time) const { return model_->confidence(time); }

    /// These two are as the last measurement left them.
    [[nodiscard]] float confidence() const { return model_->storedConfidence(); }
    [[nodiscard]] const Pose& currentPose() const { return model_->currentPose(); }

    [[nodiscard]] bool isValid() const { return model_->isValid(); }

private:
    std::unique_ptr<MotionModel> model_;
    std::unique_ptr<MotionModel> smoother_;
};

}  // namespace kelm
