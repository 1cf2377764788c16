#include "image/filters/Integral.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/Saturate.h"

namespace kelm::core {
namespace {

/// The cells that a table has on each axis beyond those of its source.
int extraCells(int margin) {
    return margin < 0 ? 0 : 2 * margin + 1;
}

template <typename Pixel, typename Sum>
void accumulate(MatrixView<Pixel> source, std::span<Sum> cells, int margin) {
    if (source.empty()) return;
    const int extra = extraCells(margin);
    const int first = margin < 0 ? 0 : margin + 1;
    auto table = Matrix<Sum>::view(cells.data(), source.rows() + extra, source.cols() + extra);
    assert(table.count() <= cells.size());

    const Sum* above = nullptr;
    for (int y = 0; y < source.rows(); ++y) {
        const Pixel* row = source.row(y);
        Sum* sums = table.row(first + y) + first;
        uint32_t rowSum = 0;
        for (int x = 0; x < source.cols(); ++x) {
            rowSum += static_cast<uint32_t>(row[x]);
            sums[x] = static_cast<Sum>(above == nullptr ? rowSum : rowSum + static_cast<uint32_t>(above[x]));
        }
        above = sums;
    }
}

/// The column at which Bresenham's line from (startX, 0) to (endX, height) leaves each of the rows 0…height.
std::vector<int64_t> traceLine(int64_t startX, int64_t endX, int height) {
    const int64_t dx = std::abs(endX - startX);
    const int stepX = endX > startX ? 1 : -1;
    std::vector<int64_t> columns(height + 1, endX);

    int64_t x = startX;
    int64_t error = dx - height;
    for (int y = 0; y < height;) {
        columns[y] = x;
        const int64_t doubledError = 2 * error;
        if (doubledError > -height) {
            error -= height;
            x += stepX;
        }
        if (doubledError < dx) {
            error += dx;
            ++y;
        }
    }
    return columns;
}

/// How far the slanted columns move to the right from each row to the next; nothing when a move exceeds `width`.
std::optional<std::vector<int>> rowShifts(float angle, int width, int height) {
    if (!std::isfinite(angle)) return std::nullopt;
    const float slope = std::tan(angle);
    const int middle = height / 2;
    const int64_t startX = saturateCast<int32_t>(static_cast<float>(middle) * slope);
    const int64_t endX = saturateCast<int32_t>(static_cast<float>(middle - height) * slope);

    // The line may spend up to half its length in row 0. One that is longer still is not worth walking.
    if (std::abs(endX - startX) > 2 * (int64_t{width} + 1) * height) return std::nullopt;

    const std::vector<int64_t> columns = traceLine(startX, endX, height);
    std::vector<int> shifts(height);
    for (int y = 0; y < height; ++y) {
        const int64_t shift = columns[y + 1] - columns[y];
        if (std::abs(shift) > width) return std::nullopt;
        shifts[y] = static_cast<int>(shift);
    }
    return shifts;
}

}  // namespace

void integralImage(MatrixView<uint8_t> source, std::span<uint32_t> table, int margin) {
    accumulate(source, table, margin);
}

void integralImage(MatrixView<uint8_t> source, std::span<int32_t> table, int margin) {
    accumulate(source, table, margin);
}

void integralImage(MatrixView<int8_t> source, std::span<uint32_t> table, int margin) {
    accumulate(source, table, margin);
}

void integralImage(MatrixView<int8_t> source, std::span<int32_t> table, int margin) {
    accumulate(source, table, margin);
}

void extendIntegralBorder(Matrix<uint32_t>& table, int border) {
    const int rows = table.rows();
    const int cols = table.cols();
    assert(border >= 0 && std::min(rows, cols) >= extraCells(border));
    const int first = border + 1;
    const int lastRow = rows - first;
    const int lastColumn = cols - first;

    for (int y = 0; y < first; ++y) std::fill_n(table.row(y), cols, 0);
    for (int y = first; y <= lastRow; ++y) {
        uint32_t* row = table.row(y);
        std::fill_n(row, first, 0);
        std::fill_n(row + lastColumn + 1, border, row[lastColumn]);
    }
    for (int y = lastRow + 1; y < rows; ++y) std::copy_n(table.row(lastRow), cols, table.row(y));
}

void integralWithBorder(MatrixView<uint8_t> source, Matrix<uint32_t>& table, int border) {
    table.reshape(source.rows() + extraCells(border), source.cols() + extraCells(border));
    integralImage(source, table.elements(), border);
    if (border >= 0) extendIntegralBorder(table, border);
}

Matrix<uint32_t> integralImageU32(MatrixView<uint32_t> source, int border) {
    border = std::max(border, 0);
    Matrix<uint32_t> table(source.rows() + extraCells(border), source.cols() + extraCells(border));
    accumulate(source, table.elements(), border);
    extendIntegralBorder(table, border);
    return table;
}

void boxSums(MatrixView<uint32_t> table, Size box, Matrix<uint32_t>& sums) {
    if (sums.empty()) return;
    const int cols = sums.cols();
    assert(sums.rows() + box.height <= table.rows() && cols + box.width <= table.cols());
    for (int r = 0; r < sums.rows(); ++r) {
        const uint32_t* top = table.row(r);
        const uint32_t* bottom = table.row(r + box.height);
        uint32_t* out = sums.row(r);
        for (int c = 0; c < cols; ++c) out[c] = top[c] + bottom[c + box.width] - bottom[c] - top[c + box.width];
    }
}

bool slantedIntegral(MatrixView<uint8_t> source, Matrix<uint32_t>& table, float angle) {
    const int width = source.cols();
    const std::optional<std::vector<int>> shifts = rowShifts(angle, width, source.rows());
    if (!shifts) return false;

    table.reshape(source.rows() + 1, width + 1);
    table.fill(0);
    std::vector<uint32_t> sumBefore(width + 1);
    for (int y = 0; y < source.rows(); ++y) {
        for (int x = 0; x < width; ++x) sumBefore[x + 1] = sumBefore[x] + source.unchecked(y, x);

        const int shift = (*shifts)[y];
        const uint32_t* above = table.row(y);
        uint32_t* sums = table.row(y + 1);
        for (int c = std::max(shift, 0); c <= width; ++c) {
            const int origin = std::min(c - shift, width);
            sums[c] = sumBefore[origin] + above[origin];
        }
    }
    return true;
}

}  // namespace kelm::core
