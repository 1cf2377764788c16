#include "features/distributors/UniformFeatureDistributor.h"

#include <algorithm>
#include <cmath>

#include "features/SearchArea.h"

namespace kelm {
namespace {

/// The columns and rows of a lattice of at most `count` points over `size` pixels.
Size latticeSize(Size size, int count) {
    if (int64_t{size.width} * size.height <= count) return size;
    if (size.width == 1) return {1, count};
    if (size.height == 1) return {count, 1};

    // With t points to the pixel along both sides a and b, (a t + 1)(b t + 1) = count.
    const auto a = static_cast<float>(size.width - 1);
    const auto b = static_cast<float>(size.height - 1);
    const float t = (std::sqrt(4 * static_cast<float>(count - 1) * a * b + (a + b) * (a + b)) - (a + b)) / (2 * a * b);
    const int columns = static_cast<int>(a * t) + 1;
    const int rows = static_cast<int>(b * t) + 1;

    // Rounding down leaves points over, which go to further columns or further rows.
    const int moreColumns = std::min(count / rows, size.width);
    const int moreRows = std::min(count / columns, size.height);
    return columns * moreRows > moreColumns * rows ? Size(columns, moreRows) : Size(moreColumns, rows);
}

/// `count` evenly spaced pixels of the `length` that start at `first`, from end to end.
std::vector<int> evenlySpaced(int first, int length, int count) {
    std::vector<int> positions(count, first);
    if (count == 1) return positions;

    const float step = static_cast<float>(length - 1) / static_cast<float>(count - 1);
    float offset = 0.5f;
    for (int& position : positions) {
        position += static_cast<int>(offset);
        offset += step;
    }
    // Over thousands of steps the sum can drift by more than half a pixel.
    positions.back() = first + length - 1;
    return positions;
}

}  // namespace

void UniformFeatureDistributor::detect(Frame& frame, int wanted) {
    if (!frame.image()) return;

    const Size size = frame.image()->size();
    if (region_.valid) region_.clip(size.width, size.height);
    distribute(frame.features(), searchArea(region_, size, margin_), wanted);
}

void UniformFeatureDistributor::distribute(std::vector<FeaturePoint>& features, const Rect& area, int wanted) {
    if (area.width() < 1 || area.height() < 1 || wanted < 1) return;

    const Size lattice = latticeSize(area.size(), std::min(wanted, kMaxPoints));
    const std::vector<int> columns = evenlySpaced(area.x0, area.width(), lattice.width);
    const std::vector<int> rows = evenlySpaced(area.y0, area.height(), lattice.height);
    features.reserve(features.size() + columns.size() * rows.size());
    for (const int y : rows) {
        for (const int x : columns) features.emplace_back(x, y);
    }
}

}  // namespace kelm
