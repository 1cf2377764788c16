/*
 * Marks edges in a map from interleaved x and y gradients. Interior pixels that reach the low
 * threshold and are maxima across their edge become weak or, above the high threshold, edges.
 * Strong pixels then spread through touching weak ones, which turns whole chains into edges; weak
 * pixels that the spread does not reach stay marked as weak. The outermost rows and columns are
 * not classified, so the caller's values there stay unless the spread meets a weak one.
 */
#include "image/filters/Canny.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "image/filters/Gradient.h"
#include "image/filters/PlaneOperations.h"

namespace kelm::core {
namespace {

/// Wider than `Point2D`, since a map may have more than 32767 rows or columns.
struct Cell {
    int x = 0;
    int y = 0;
};

constexpr std::array<Cell, 8> kNeighbours = {{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

Matrix<uint32_t> squaredLengths(MatrixView<int16_t> pairs) {
    Matrix<uint32_t> squares(pairs.rows(), pairs.cols() / 2);
    const int16_t* pair = pairs.data();
    for (uint32_t& square : squares.elements()) {
        // Two squares of −32768 add up to 2³¹, which overflows int but not uint32_t, hence the
        // casts before the addition.
        square = static_cast<uint32_t>(pair[0] * pair[0]) + static_cast<uint32_t>(pair[1] * pair[1]);
        pair += 2;
    }
    return squares;
}

/// The step to the neighbour that lies nearest to the gradient's line.
Cell stepAcrossEdge(int dx, int dy) {
    constexpr float kTan22_5 = 0.4142136f;
    constexpr float kTan67_5 = 2.4142137f;
    constexpr Cell kDown{0, 1};
    if (dx == 0) return kDown;

    // Flipping both signs leaves the quotient alone, so opposite gradients share a step: (10, 5)
    // and (−10, −5) both give 0.5, which lies between the two tangents and selects (1, 1).
    const float slope = static_cast<float>(dy) / static_cast<float>(dx);
    if (slope < -kTan67_5) return kDown;
    if (slope < -kTan22_5) return {1, -1};
    if (slope < kTan22_5) return {1, 0};
    if (slope < kTan67_5) return {1, 1};
    return kDown;
}

/// Of two equal neighbours only the first counts, which keeps edges one pixel wide.
bool isLocalMaximum(MatrixView<uint32_t> squares, Cell cell, Cell step) {
    const uint32_t square = squares.unchecked(cell.y, cell.x);
    return square >= squares.unchecked(cell.y + step.y, cell.x + step.x) &&
           square > squares.unchecked(cell.y - step.y, cell.x - step.x);
}

/// Marks the local maxima as weak or as edges. Returns every pixel above the high threshold, maximum or not.
std::vector<Cell> markMaxima(Matrix<uint8_t>& map, uint64_t low, uint64_t high, MatrixView<int16_t> pairs) {
    const Matrix<uint32_t> squares = squaredLengths(pairs);
    std::vector<Cell> strongCells;
    for (int y = 1; y < map.rows() - 1; ++y) {
        for (int x = 1; x < map.cols() - 1; ++x) {
            map.unchecked(y, x) = kCannyNoEdge;
            const uint32_t square = squares.unchecked(y, x);
            // Comparing squares saves the root, and 64 bits hold the square of any threshold. The
            // low bound is inclusive and the high one exclusive: the gradient (30, 40) has the
            // square 2500, which passes low = 50 but is not strong at high = 50.
            if (square < low * low) continue;

            const bool strong = square > high * high;
            if (strong) strongCells.push_back({x, y});
            const Cell step = stepAcrossEdge(pairs.unchecked(y, 2 * x), pairs.unchecked(y, 2 * x + 1));
            if (isLocalMaximum(squares, {x, y}, step)) map.unchecked(y, x) = strong ? kCannyEdge : kCannyWeakEdge;
        }
    }
    return strongCells;
}

bool touchesWeakPixel(MatrixView<uint8_t> map, Cell cell) {
    return std::any_of(kNeighbours.begin(), kNeighbours.end(),
                       [&](Cell step) { return map.unchecked(cell.y + step.y, cell.x + step.x) == kCannyWeakEdge; });
}

void confirmFrom(Matrix<uint8_t>& map, Cell start) {
    map.unchecked(start.y, start.x) = kCannyEdge;
    std::vector<Cell> pending{start};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        // A border pixel can become an edge but does not spread, since some of its neighbours lie
        // outside the map.
        if (isOnBorder(map, y, x)) continue;

        for (const Cell step : kNeighbours) {
            uint8_t& neighbour = map.unchecked(y + step.y, x + step.x);
            if (neighbour != kCannyWeakEdge) continue;
            // Marking before pushing keeps a pixel from being pushed twice, so the loop ends.
            neighbour = kCannyEdge;
            pending.push_back({x + step.x, y + step.y});
        }
    }
}

}  // namespace

void canny(Matrix<uint8_t>& map, uint32_t low, uint32_t high, MatrixView<int16_t> gradients) {
    if (map.empty() || gradients.data() == nullptr || gradients.count() < 2 * map.count()) return;

    const MatrixView pairs(gradients.data(), map.rows(), 2 * map.cols());
    for (const Cell cell : markMaxima(map, low, high, pairs)) {
        // A strong pixel that is no maximum becomes an edge only if it touches a weak one. Chains
        // confirmed earlier are no longer weak, so they are not walked again.
        if (touchesWeakPixel(map, cell)) confirmFrom(map, cell);
    }
}

void cannyHysteresis(Matrix<uint8_t>& map, Point2D start) {
    if (map.contains(start.y, start.x)) confirmFrom(map, {start.x, start.y});
}

void cannyFromGradients(MatrixView<uint8_t> source, Matrix<uint8_t>& map, uint32_t low, uint32_t high,
                        Matrix<int16_t>& gradients) {
    std::ignore = sobelS16(source, gradients);
    canny(map, low, high, gradients);
}

void cannyFromImage(MatrixView<uint8_t> source, Matrix<uint8_t>& map, uint32_t low, uint32_t high) {
    // Two values for each pixel, dx and then dy, as `canny` reads them.
    Matrix<int16_t> gradients(map.rows(), 2 * map.cols());
    cannyFromGradients(source, map, low, high, gradients);
}

}  // namespace kelm::core
