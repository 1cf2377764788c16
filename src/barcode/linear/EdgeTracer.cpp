#include "barcode/linear/EdgeTracer.h"

#include <optional>

namespace kelm::linear {
namespace {

/// The column, within the run that holds (x, y), at which `nextY` has the same colour. It keeps off the border.
std::optional<int> findSidestep(MatrixView<uint8_t> binary, int x, int y, int nextY) {
    const uint8_t colour = binary.unchecked(y, x);
    for (int left = x - 1; left >= 1 && binary.unchecked(y, left) == colour; --left) {
        if (binary.unchecked(nextY, left) == colour) return left;
    }
    for (int right = x + 1; right <= binary.cols() - 2 && binary.unchecked(y, right) == colour; ++right) {
        if (binary.unchecked(nextY, right) == colour) return right;
    }
    return std::nullopt;
}

}  // namespace

Point2D traceEdge(MatrixView<uint8_t> binary, Point2D start, int step) {
    int x = start.x;
    int y = start.y;
    if (!binary.contains(y, x)) return start;

    const uint8_t colour = binary.unchecked(y, x);
    for (const int lastY = step < 0 ? 0 : binary.rows() - 1; y != lastY; y += step) {
        if (binary.unchecked(y + step, x) == colour) continue;
        const std::optional<int> column = findSidestep(binary, x, y, y + step);
        if (!column) break;
        x = *column;
    }
    return {x, y};
}

}  // namespace kelm::linear
