#pragma once

#include <cstdint>
#include <optional>

#include "pose/motion/MotionModel.h"

namespace kelm {

/// Lets a pose glide where it would leap. Poses pass through unchanged until one jumps away from the last; the offset
/// between the two then fades out linearly over a window of time, during which no further jump is looked for.
class PoseSmoother final : public MotionModel {
public:
    /// `window` is in milliseconds. A jump exceeds one of the thresholds, which bound the squared shift of the image of
    /// the object point (0, 0, 1), the squared change of the translation, and half the angle of the turn in radians.
    PoseSmoother(uint32_t window, float projectionThreshold2, float translationThreshold2, float angleThreshold);

    [[nodiscard]] std::unique_ptr<MotionModel> clone() const override;
    void reset(const Pose& pose, int32_t time, float confidence) override;
    void update(const Pose& pose, int32_t time, float confidence) override;
    void predict(int32_t time) override;

private:
    /// The transform from the pose after a jump back to the one before it.
    struct Jump {
        int32_t time = 0;
        Quaternion offsetRotation;
        Vector3D offsetTranslation;
    };

    [[nodiscard]] bool isJump(const Pose& from, const Pose& to) const;

    int32_t window_;
    float projectionThreshold2_;
    float translationThreshold2_;
    float angleThreshold_;
    std::optional<Jump> blending_;  ///< The jump that is being faded out.
};

}  // namespace kelm
