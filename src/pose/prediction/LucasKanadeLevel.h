#pragma once

#include <cstdint>
#include <optional>

#include "image/Image.h"
#include "math/Matrix.h"
#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"
#include "math/shapes/Rect.h"

namespace kelm {

/// The square windows in which the flow of a pyramid level is measured. They keep one pixel away from its border.
struct LKSampleGrid {
    /// Empty if no window fits, or for a negative radius or a step below 1.
    LKSampleGrid(Size levelSize, int windowRadius, int gridStep);

    [[nodiscard]] bool empty() const { return cols == 0 || rows == 0; }
    [[nodiscard]] Rect window(int col, int row) const {
        return {Point2D(1 + col * step, 1 + row * step), Size(side, side)};
    }

    int cols = 0;
    int rows = 0;
    int side = 0;
    int step = 0;
};

/// Searches one pyramid level for the whole-pixel offset d that makes current(p + d) most like previous(p). Each
/// iteration steps against the mean of the flow that is left in the windows.
class LucasKanadeLevel {
public:
    LucasKanadeLevel(Size size, const LKSampleGrid& grid);

    /// The offset between two images of this level's size, starting near `guess`; nothing if the search fails.
    [[nodiscard]] std::optional<Vector2D> trackLevel(const Image& previous, const Image& current,
                                                     const Vector2D& guess);

private:
    void prepareLevel(const Image& previous, const Image& current);

    /// An offset at which the images no longer overlap leaves the differences as they are.
    void updateDifference(const Image& previous, const Image& current, Point2D offset);

    [[nodiscard]] Vector2D solveSample(const Rect& window) const;
    [[nodiscard]] Vector2D meanFlow() const;

    LKSampleGrid grid_;
    Matrix<int16_t> gradX_;  ///< Central differences of the previous image, not halved.
    Matrix<int16_t> gradY_;
    Matrix<int16_t> diff_;  ///< current(p + d) - previous(p), and 0 outside the overlap.
    float meanAbsDiff_ = 0.0f;
};

}  // namespace kelm
