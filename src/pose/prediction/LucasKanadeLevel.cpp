/*
 * Tracks the shift between two images of one pyramid level. `trackLevel` computes the gradients of
 * the earlier image once, then repeats: take the difference at the offset on trial, solve small
 * windows for the flow that remains, and hand step and mean difference to `OffsetSearch`. The
 * buffers are overwritten by each call, so one object serves one search at a time.
 */
#include "pose/prediction/LucasKanadeLevel.h"

#include <cstdlib>

#include "math/geometry/Matrix2x2.h"
#include "pose/prediction/OffsetSearch.h"

namespace kelm {

LKSampleGrid::LKSampleGrid(Size levelSize, int windowRadius, int gridStep) {
    // The radius and one more pixel on either side, in 64 bits so that a large radius cannot
    // overflow. Radius 2 gives 6; a width of 40 and a step of 4 then make 34 / 4 = 8 columns.
    const int64_t margin = 2 * (int64_t{windowRadius} + 1);
    if (windowRadius < 0 || gridStep < 1 || levelSize.width <= margin || levelSize.height <= margin) return;

    cols = static_cast<int>(levelSize.width - margin) / gridStep;
    rows = static_cast<int>(levelSize.height - margin) / gridStep;
    side = 2 * windowRadius + 1;
    step = gridStep;
}

LucasKanadeLevel::LucasKanadeLevel(Size size, const LKSampleGrid& grid)
    : grid_(grid), gradX_(size.height, size.width), gradY_(size.height, size.width), diff_(size.height, size.width) {}

std::optional<Vector2D> LucasKanadeLevel::trackLevel(const Image& previous, const Image& current,
                                                     const Vector2D& guess) {
    prepareLevel(previous, current);

    OffsetSearch search(previous.size(), integerStep(guess));
    while (!search.isFinished()) {
        updateDifference(previous, current, search.offset());
        // The difference is later minus earlier, so an offset too far by v adds about ∇previous ·
        // v to it; hence the minus. Both arguments rely on the `updateDifference` just before.
        search.advance(integerStep(-meanFlow()), meanAbsDiff_);
    }
    return search.result();
}

void LucasKanadeLevel::prepareLevel(const Image& previous, const Image& current) {
    for (int y = 0; y < diff_.rows(); ++y) {
        for (int x = 0; x < diff_.cols(); ++x) {
            // Spans two pixels and is not halved, so a flow solved from it counts in units of two
            // pixels.
            gradX_.unchecked(y, x) = static_cast<int16_t>(previous.pixelAt(x + 1, y) - previous.pixelAt(x - 1, y));
            gradY_.unchecked(y, x) = static_cast<int16_t>(previous.pixelAt(x, y + 1) - previous.pixelAt(x, y - 1));
        }
    }
    // Gives `diff_` and `meanAbsDiff_` values of this pair, which stay in place if the first
    // offset leaves no overlap.
    updateDifference(previous, current, Point2D());
}

void LucasKanadeLevel::updateDifference(const Image& previous, const Image& current, Point2D offset) {
    const Rect whole(previous.size());
    // The pixels of `previous` that still hit `current` once `offset` is added: at a width of 40
    // and an offset of 3, x runs from 0 to 36.
    const Rect overlap = Rect::intersection(whole, whole.translated(Point2D() - offset));
    if (overlap.isDegenerate()) return;

    const MatrixView<uint8_t> before = previous.luminance();
    const MatrixView<uint8_t> after = current.luminance();
    // Pixels outside the overlap thus count as unchanged in `solveSample`, while the mean below
    // covers the overlap alone.
    diff_.fill(0);
    int64_t sum = 0;
    for (int y = overlap.y0; y < overlap.y1; ++y) {
        for (int x = overlap.x0; x < overlap.x1; ++x) {
            const int difference = after.unchecked(y + offset.y, x + offset.x) - before.unchecked(y, x);
            diff_.unchecked(y, x) = static_cast<int16_t>(difference);
            sum += std::abs(difference);
        }
    }
    meanAbsDiff_ = static_cast<float>(sum) / static_cast<float>(overlap.area());
}

/// The v for which ∇previous · v explains the differences in the window best, in least squares.
Vector2D LucasKanadeLevel::solveSample(const Rect& window) const {
    int64_t gradXX = 0;
    int64_t gradXY = 0;
    int64_t gradYY = 0;
    int64_t diffX = 0;
    int64_t diffY = 0;
    for (int y = window.y0; y < window.y1; ++y) {
        for (int x = window.x0; x < window.x1; ++x) {
            const int64_t gx = gradX_.unchecked(y, x);
            const int64_t gy = gradY_.unchecked(y, x);
            gradXX += gx * gx;
            gradXY += gx * gy;
            gradYY += gy * gy;
            diffX += diff_.unchecked(y, x) * gx;
            diffY += diff_.unchecked(y, x) * gy;
        }
    }

    const auto pair = [](int64_t a, int64_t b) { return Vector2D(static_cast<float>(a), static_cast<float>(b)); };
    // Solves the normal equations: with sums of 200 for xx, 0 for xy and 100 for yy, the right
    // side (100, -50) gives (0.5, -0.5).
    return Matrix2x2::fromRows(pair(gradXX, gradXY), pair(gradXY, gradYY)).inverse() * pair(diffX, diffY);
}

/// Windows that are at rest, or whose flow is too long to be believed, have no say.
Vector2D LucasKanadeLevel::meanFlow() const {
    constexpr float kMinSquaredFlow = 0.01f;
    constexpr float kMaxSquaredFlow = 10.0f;

    Vector2D sum;
    int count = 0;
    for (int row = 0; row < grid_.rows; ++row) {
        for (int col = 0; col < grid_.cols; ++col) {
            const Vector2D flow = solveSample(grid_.window(col, row));
            // Lets lengths between 0.1 and about 3.16 through. NaN and infinity fail these
            // comparisons too.
            if (flow.squaredLength() > kMinSquaredFlow && flow.squaredLength() < kMaxSquaredFlow) {
                sum += flow;
                ++count;
            }
        }
    }
    return count > 0 ? sum / static_cast<float>(count) : Vector2D();
}

}  // namespace kelm
