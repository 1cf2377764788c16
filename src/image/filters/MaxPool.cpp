/*
 * Shrinks a byte plane to the largest pixel of each square block. Each output row comes from one
 * band of `block` rows, which is folded first into one maximum per column and then, in groups of
 * `block` columns, into the row itself. The bands can share one column buffer because each
 * overwrites all of it.
 */
#include "image/filters/MaxPool.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace kelm::core {
namespace {

/// `Block` is `int`, or a constant of its own type, which lets both loops unroll and then vectorise across the blocks.
template <typename Block>
void poolBand(MatrixView<uint8_t> band, Block block, uint8_t* __restrict columnMaxima, uint8_t* __restrict pooled) {
    const int cols = band.cols();
    for (int x = 0; x < cols; ++x) {
        uint8_t maximum = 0;
        for (int y = 0; y < block; ++y) maximum = std::max(maximum, band.row(y)[x]);
        columnMaxima[x] = maximum;
    }
    for (ptrdiff_t i = 0; i < cols / block; ++i) {
        // Starting from the stored element instead of 0 makes calls accumulate: a stored 90
        // survives a block whose maximum is 70.
        uint8_t maximum = pooled[i];
        for (int x = 0; x < block; ++x) maximum = std::max(maximum, columnMaxima[i * block + x]);
        pooled[i] = maximum;
    }
}

template <typename Block>
void poolBands(MatrixView<uint8_t> source, Block block, Matrix<uint8_t>& pooled) {
    std::vector<uint8_t> columnMaxima(source.cols());
    for (int y = 0; y < pooled.rows(); ++y) {
        poolBand(source.window(y * block, 0, block, source.cols()), block, columnMaxima.data(), pooled.row(y));
    }
}

Matrix<uint8_t> compactCopyOf(MatrixView<uint8_t> source) {
    Matrix<uint8_t> copy(source.rows(), source.cols());
    copy.copyFrom(source);
    return copy;
}

}  // namespace

void maxPool(MatrixView<uint8_t> source, int block, Matrix<uint8_t>& pooled) {
    // Must come before the divisions, which are undefined for a `block` of 0.
    if (block <= 0) {
        pooled.reshape(0, 0);
        return;
    }
    pooled.reshape(source.rows() / block, source.cols() / block);
    if (pooled.empty()) return;
    // The loops index a row pointer by column, so they need adjacent pixels. The second call finds
    // `pooled` already in shape and keeps its values.
    if (source.colStride() != 1) return maxPool(compactCopyOf(source), block, pooled);

    switch (block) {
        case 2: return poolBands(source, std::integral_constant<int, 2>(), pooled);
        case 4: return poolBands(source, std::integral_constant<int, 4>(), pooled);
        case 8: return poolBands(source, std::integral_constant<int, 8>(), pooled);
        default: return poolBands(source, block, pooled);
    }
}

}  // namespace kelm::core
