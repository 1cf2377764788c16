#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// The whole-pixel step whose direction is nearest to that of `v`, among `v` truncated and its eight neighbours. Of
/// equally good steps it is the one with the least x, then y. Zero for a `v` no longer than 0.1.
[[nodiscard]] Point2D integerStep(const Vector2D& v);

/// The course of an iterative search for the offset between two images: it keeps the offsets tried, and decides when
/// to stop and which of them to believe.
class OffsetSearch {
public:
    static constexpr int kMaxIterations = 10;

    OffsetSearch(Size imageSize, Point2D start);

    [[nodiscard]] bool isFinished() const { return stopped_ || count_ == kMaxIterations; }

    /// The offset to try next.
    [[nodiscard]] Point2D offset() const { return offset_; }

    /// Records the mean absolute difference of the images at `offset`, and moves on by `step`. Not once it is finished.
    void advance(Point2D step, float error);

    /// Nothing if the search diverged, or came to rest where the images do not match.
    [[nodiscard]] std::optional<Vector2D> result() const { return result_; }

private:
    struct Trial {
        Point2D offset;
        Point2D step;
        float error = 0.0f;
    };

    void checkConvergence(const Trial& trial);
    void stop(std::optional<Vector2D> result);

    int64_t maxSquaredOffset_;
    Point2D offset_;
    std::array<Trial, kMaxIterations> history_;
    int count_ = 0;
    bool stopped_ = false;
    std::optional<Vector2D> result_;
};

}  // namespace kelm
