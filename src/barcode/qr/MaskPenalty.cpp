#include "barcode/qr/MaskPenalty.h"

#include <cmath>
#include <cstddef>

namespace kelm {
namespace {

// The modules are copied into cells with one bit for each colour, framed by cells with neither. The AND of several
// cells is then non-zero just when all lie inside the symbol and share a colour. That turns each rule into a share for
// each cell, which needs no branch and no test for the edges, so that one flat loop over the cells vectorises.
constexpr uint8_t kDark = 1;
constexpr uint8_t kLight = 2;

/// How far the rules look back and ahead.
constexpr int kRowsBefore = 1;
constexpr int kRowsAfter = 6;

uint8_t pointsIf(uint8_t colours, uint8_t points) {
    return colours != 0 ? points : 0;
}

/// A run's first five modules cost 3, and each further one 1.
uint8_t runShare(const uint8_t* cell, ptrdiff_t step) {
    const uint8_t five = cell[0] & cell[step] & cell[2 * step] & cell[3 * step] & cell[4 * step];
    return pointsIf(five, 3) - pointsIf(five & cell[-step], 2);
}

uint8_t finderShare(const uint8_t* cell, ptrdiff_t step) {
    const uint8_t dark = cell[0] & cell[2 * step] & cell[3 * step] & cell[4 * step] & cell[6 * step] & kDark;
    const uint8_t light = cell[step] & cell[5 * step] & kLight;
    return pointsIf((dark | light) == (kDark | kLight), 40);
}

/// A 2 × 2 square costs 3, and 3 more when another lies one row down. A 3 × 3 square costs 12, and 6 more unless
/// another lies one column to the left.
uint8_t squareShare(const uint8_t* cell, ptrdiff_t stride) {
    const auto pairAt = [](const uint8_t* left) -> uint8_t { return left[0] & left[1]; };
    const auto tripleAt = [stride](const uint8_t* top) -> uint8_t { return top[0] & top[stride] & top[2 * stride]; };

    const uint8_t small = pairAt(cell) & pairAt(cell + stride);
    const uint8_t tall = small & pairAt(cell + 2 * stride);
    const uint8_t large = tall & tripleAt(cell + 2);
    return pointsIf(small, 3) + pointsIf(tall, 3) + pointsIf(large, 18) - pointsIf(large & tripleAt(cell - 1), 6);
}

int patternPenalty(const uint8_t* cells, ptrdiff_t count, ptrdiff_t stride) {
    int total = 0;
    for (const uint8_t* cell = cells; cell != cells + count; ++cell) {
        const uint8_t share = runShare(cell, 1) + runShare(cell, stride) + finderShare(cell, 1) +
                              finderShare(cell, stride) + squareShare(cell, stride);
        total += share;
    }
    return total;
}

int balancePenalty(const uint8_t* cells, ptrdiff_t count, size_t moduleCount) {
    int light = 0;
    for (ptrdiff_t i = 0; i < count; ++i) light += cells[i] / kLight;
    const float percentage = 100.0f * static_cast<float>(light) / static_cast<float>(moduleCount);
    return 10 * (static_cast<int>(std::abs(percentage - 50)) / 5);
}

}  // namespace

int MaskPenalty::score(MatrixView<uint8_t> modules) {
    if (modules.empty()) return 0;

    const int rows = modules.rows();
    const int columns = modules.cols();
    const ptrdiff_t stride = columns + 1;
    cells_.assign((kRowsBefore + rows + kRowsAfter) * stride, 0);

    uint8_t* const cells = cells_.data() + kRowsBefore * stride;
    for (int i = 0; i < rows; ++i) {
        const uint8_t* row = modules.row(i);
        for (int j = 0; j < columns; ++j) cells[i * stride + j] = row[j] != 0 ? kLight : kDark;
    }
    return patternPenalty(cells, rows * stride, stride) + balancePenalty(cells, rows * stride, modules.count());
}

}  // namespace kelm
