#include "pose/prediction/OffsetSearch.h"

#include <algorithm>
#include <span>

namespace kelm {
namespace {

// Mean absolute differences, in grey levels.
constexpr float kExactMatch = 0.3f;
constexpr float kCloseMatch = 0.5f;
constexpr float kMismatch = 15.0f;

}  // namespace

Point2D integerStep(const Vector2D& v) {
    constexpr float kNoStep = 0.1f;
    if (v.length() <= kNoStep) return {};

    const Point2D truncated = Point2D::truncated(v);
    Point2D best = truncated;
    float bestScore = 0.0f;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            const Point2D candidate = truncated + Point2D(i, j);
            if (candidate == Point2D()) continue;

            // A true division, so that candidates along one axis tie exactly.
            const float score = v.dot(candidate.toVector2D() / candidate.length());
            if (score > bestScore) {
                best = candidate;
                bestScore = score;
            }
        }
    }
    return best;
}

OffsetSearch::OffsetSearch(Size imageSize, Point2D start)
    : maxSquaredOffset_(int64_t{imageSize.width} * imageSize.height / 4), offset_(start) {}

void OffsetSearch::advance(Point2D step, float error) {
    const Trial trial{offset_, step, error};
    checkConvergence(trial);
    history_[count_++] = trial;
    offset_ = offset_ + step;
}

void OffsetSearch::checkConvergence(const Trial& trial) {
    const std::span<const Trial> earlier = std::span(history_).first(count_);
    const Vector2D here = trial.offset.toVector2D();

    const bool diverges =
        count_ > 1 && trial.error > earlier.back().error && earlier.back().error > earlier[count_ - 2].error;
    if (diverges) return stop(std::nullopt);

    if (trial.step == Point2D()) return stop(trial.error < kMismatch ? std::optional(here) : std::nullopt);

    if (!earlier.empty() && trial.step + earlier.back().step == Point2D()) {
        // The answer lies between the two offsets, nearer to the one with the smaller error.
        const Trial& last = earlier.back();
        return stop((last.error * here + trial.error * last.offset.toVector2D()) / (trial.error + last.error));
    }

    if (trial.error < kExactMatch) return stop(here);

    // What stands should the iterations run out.
    if (trial.error < kCloseMatch) result_ = here + trial.step.toVector2D();
    if (trial.error > kMismatch) result_.reset();

    if (squaredDistance(trial.offset, Point2D()) > maxSquaredOffset_) return stop(std::nullopt);

    const auto cycleStart =
        std::find_if(earlier.begin(), earlier.end(), [&](const Trial& other) { return other.offset == trial.offset; });
    if (cycleStart != earlier.end()) {
        const auto byError = [](const Trial& a, const Trial& b) { return a.error < b.error; };
        stop(std::min_element(cycleStart, earlier.end(), byError)->offset.toVector2D());
    }
}

void OffsetSearch::stop(std::optional<Vector2D> result) {
    stopped_ = true;
    result_ = result;
}

}  // namespace kelm
