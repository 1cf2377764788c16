#include "barcode/qr/MaskPenalty.h"

#include <bit>
#include <cmath>
#include <cstddef>

#include "core/Simd.h"

namespace kelm {
namespace {

using simd::U16x8;
using simd::U8x16;

// The modules are copied into cells with one bit for each colour, framed by cells with neither. The AND of several
// cells is then non-zero just when all lie inside the symbol and share a colour. That turns each rule into a share for
// each cell, which needs no branch and no test for the edges, and is worked out for 16 cells at once.
constexpr uint8_t kDark = 1;
constexpr uint8_t kLight = 2;

constexpr ptrdiff_t kLanes = sizeof(U8x16);

/// How far the rules look back and ahead.
constexpr int kRowsBefore = 1;
constexpr int kRowsAfter = 6;

/// Sixteen consecutive cells; `cells[offset]` are those that lie `offset` further on.
struct Cells {
    const uint8_t* first;

    U8x16 operator[](ptrdiff_t offset) const { return simd::load<U8x16>(first + offset); }
};

U8x16 pointsIf(U8x16 colours, uint8_t points) {
    return std::bit_cast<U8x16>(colours != 0) & points;
}

/// A run's first five modules cost 3, and each further one 1.
U8x16 runShare(Cells cells, ptrdiff_t step) {
    const U8x16 five = cells[0] & cells[step] & cells[2 * step] & cells[3 * step] & cells[4 * step];
    return pointsIf(five, 3) - pointsIf(five & cells[-step], 2);
}

U8x16 finderShare(Cells cells, ptrdiff_t step) {
    const U8x16 dark = cells[0] & cells[2 * step] & cells[3 * step] & cells[4 * step] & cells[6 * step] & kDark;
    const U8x16 light = cells[step] & cells[5 * step] & kLight;
    return pointsIf(dark, 40) & pointsIf(light, 40);
}

/// A 2 × 2 square costs 3, and 3 more when another lies one row down. A 3 × 3 square costs 12, and 6 more unless
/// another lies one column to the left.
U8x16 squareShare(Cells cells, ptrdiff_t stride) {
    const auto pairAcross = [&](ptrdiff_t left) { return cells[left] & cells[left + 1]; };
    const auto tripleDown = [&](ptrdiff_t top) { return cells[top] & cells[top + stride] & cells[top + 2 * stride]; };

    const U8x16 small = pairAcross(0) & pairAcross(stride);
    const U8x16 tall = small & pairAcross(2 * stride);
    const U8x16 large = tall & tripleDown(2);
    return pointsIf(small, 3) + pointsIf(tall, 3) + pointsIf(large, 18) - pointsIf(large & tripleDown(-1), 6);
}

int patternPenaltyOfRow(const uint8_t* row, ptrdiff_t stride) {
    U16x8 sums = {};
    for (ptrdiff_t column = 0; column < stride; column += kLanes) {
        const Cells cells = {row + column};
        const U8x16 shares = runShare(cells, 1) + runShare(cells, stride) + finderShare(cells, 1) +
                             finderShare(cells, stride) + squareShare(cells, stride);
        const auto pairs = std::bit_cast<U16x8>(shares);
        sums += (pairs & 0xFF) + (pairs >> 8);
    }
    int total = 0;
    for (int lane = 0; lane < kLanes / 2; ++lane) total += sums[lane];
    return total;
}

int balancePenalty(const std::vector<uint8_t>& cells, size_t moduleCount) {
    int light = 0;
    for (const uint8_t cell : cells) light += cell / kLight;
    const float percentage = 100.0f * static_cast<float>(light) / static_cast<float>(moduleCount);
    return 10 * (static_cast<int>(std::abs(percentage - 50)) / 5);
}

}  // namespace

int MaskPenalty::score(MatrixView<uint8_t> modules) {
    if (modules.empty()) return 0;

    const int rows = modules.rows();
    const int columns = modules.cols();
    const ptrdiff_t stride = (columns / kLanes + 1) * kLanes;
    cells_.assign((kRowsBefore + rows + kRowsAfter) * stride, 0);

    uint8_t* const cells = cells_.data() + kRowsBefore * stride;
    for (int i = 0; i < rows; ++i) {
        const uint8_t* row = modules.row(i);
        for (int j = 0; j < columns; ++j) cells[i * stride + j] = row[j] != 0 ? kLight : kDark;
    }

    int penalty = balancePenalty(cells_, modules.count());
    for (int i = 0; i < rows; ++i) penalty += patternPenaltyOfRow(cells + i * stride, stride);
    return penalty;
}

}  // namespace kelm
