#pragma once

#include <cmath>

namespace kelm {

/// Steers a Levenberg-Marquardt descent: sets the damping, and decides when to stop. There is no limit on the number of
/// steps. A descent ends when it stagnates, or when the damping runs out of the range of a float.
class DampingSchedule {
public:
    /// `stagnationLimit` steps without progress end the descent.
    explicit DampingSchedule(int stagnationLimit) : stagnationLimit_(stagnationLimit) {}

    [[nodiscard]] float damping() const { return damping_; }
    [[nodiscard]] bool isFinished() const { return isOutOfRange_ || stagnation_ >= stagnationLimit_; }

    /// After a step that lowered the cost.
    void accept(bool isProgress = true) {
        if (!isProgress) ++stagnation_;
        damping_ *= 0.1f;
    }

    /// After a step that did not. If it changed the cost at all, a shorter one may still help.
    void reject(float costChange) {
        constexpr float kNoChange = 1e-30f;
        stagnation_ = std::abs(costChange) < kNoChange ? stagnation_ + 1 : 0;
        isOutOfRange_ = damping_ <= 0.0f || std::isinf(damping_);
        damping_ *= 10.0f;
    }

private:
    float damping_ = 0.01f;
    int stagnation_ = 0;
    int stagnationLimit_;
    bool isOutOfRange_ = false;
};

}  // namespace kelm
