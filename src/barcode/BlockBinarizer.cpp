/*
 * Turns a grey image into dark and light pixels by comparing each pixel with a local average over
 * a coarse table of block values. Both entry points check the shapes, fill that table on the stack
 * and pass it to thresholdByAverages, which slides a square window over it and writes the
 * destination one row of blocks at a time. binarizeBlocks copies given means and corrects the flat
 * blocks in place, while binarizeBlocksLarge works out the means itself. Either way a flat block
 * may inherit from blocks above and to its left, so both go in raster order.
 */
#include "barcode/BlockBinarizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <type_traits>

#include "core/Simd.h"

namespace kelm {
namespace {

using simd::U32x4;
using simd::U64x2;
using simd::U8x16;

constexpr int kBlockSide = 1 << kBlockMeanLevel;
// These two size the fixed buffers, a table of 240 × 320 = 76,800 bytes among them, so canBinarize
// has to refuse a larger grid before anything is written to one.
constexpr int kMaxBlockRows = 240;
constexpr int kMaxBlockCols = 320;

using BlockTable = std::array<uint8_t, kMaxBlockRows * kMaxBlockCols>;
using BlockRow = std::array<uint8_t, kMaxBlockCols>;

bool canBinarize(MatrixView<uint8_t> source, MatrixView<uint8_t> destination) {
    // The division drops up to 7 rows and columns, so 1927 × 2567 pixels still pass as 240 × 320
    // blocks. A side below 8 pixels gives no block and fails.
    const int rows = source.rows() / kBlockSide;
    const int cols = source.cols() / kBlockSide;
    return rows >= 1 && rows <= kMaxBlockRows && cols >= 1 && cols <= kMaxBlockCols && destination.hasShapeOf(source);
}

Matrix<uint8_t> blockGridOver(BlockTable& table, MatrixView<uint8_t> source) {
    return Matrix<uint8_t>::view(table.data(), source.rows() / kBlockSide, source.cols() / kBlockSide);
}

/// Folds each lane of `Side` bytes, 4 or 8, onto its first byte. The lanes are a block's row.
template <int Side, typename Combine>
U8x16 foldLanes(U8x16 bytes, Combine combine) {
    using Lanes = std::conditional_t<Side == 8, U64x2, U32x4>;
    // Shifts by 32, 16 and 8 bits for a side of 8, so the first byte covers 2, then 4, then all 8
    // bytes of its lane. The other bytes are left with partial results, and callers read just the
    // lowest one.
    for (int bits = 4 * Side; bits >= 8; bits /= 2) {
        bytes = combine(bytes, std::bit_cast<U8x16>(std::bit_cast<Lanes>(bytes) >> bits));
    }
    return bytes;
}

/// The darkest and the brightest pixel of each block in a row of blocks.
struct BlockRanges {
    BlockRanges(MatrixView<uint8_t> source, int blockRow) {
        const int blocks = source.cols() / kBlockSide;
        const uint8_t* top = source.row(blockRow * kBlockSide);
        int c = 0;
        // Two blocks fill a vector. An odd last block goes alone, so that 8 bytes of its rows are
        // read and none past its end.
        for (; c + 2 <= blocks; c += 2) measure<2>(top + c * kBlockSide, source.rowStride(), c);
        if (c < blocks) measure<1>(top + c * kBlockSide, source.rowStride(), c);
    }

    BlockRow low;
    BlockRow high;

private:
    template <int Blocks>
    void measure(const uint8_t* pixels, ptrdiff_t rowStride, int firstBlock) {
        // 255 and 0 are the neutral starts for a minimum and a maximum. With a single block the
        // upper half of the row stays 0, which spoils only a lane that is not read.
        U8x16 least = ~U8x16{};
        U8x16 greatest{};
        for (int y = 0; y < kBlockSide; ++y) {
            U8x16 row{};
            std::memcpy(&row, pixels + y * rowStride, Blocks * kBlockSide);
            least = simd::min(least, row);
            greatest = simd::max(greatest, row);
        }
        const auto lowest = std::bit_cast<U64x2>(foldLanes<kBlockSide>(least, simd::min<U8x16>));
        const auto highest = std::bit_cast<U64x2>(foldLanes<kBlockSide>(greatest, simd::max<U8x16>));
        for (int i = 0; i < Blocks; ++i) {
            low[firstBlock + i] = static_cast<uint8_t>(lowest[i]);
            high[firstBlock + i] = static_cast<uint8_t>(highest[i]);
        }
    }
};

/// The brightest pixel of each block in a row of blocks, and the spread of the block's means of 2 × 2 pixels.
struct BlockContrast {
    BlockContrast(MatrixView<uint8_t> source, MatrixView<uint8_t> pairMeans, int blockRow) {
        const int blocks = source.cols() / kBlockSide;
        const Rows pixels = {source.row(blockRow * kBlockSide), source.rowStride()};
        const Rows means = {pairMeans.row(blockRow * kHalfSide), pairMeans.rowStride()};
        int c = 0;
        for (; c + kMeansPerVector <= blocks; c += kMeansPerVector) measure<kMeansPerVector>(pixels, means, c);
        for (; c < blocks; ++c) measure<1>(pixels, means, c);
    }

    BlockRow brightest;
    BlockRow meanSpread;

private:
    static constexpr int kHalfSide = kBlockSide / 2;
    static constexpr int kMeansPerVector = sizeof(U8x16) / kHalfSide;

    struct Rows {
        const uint8_t* top;
        ptrdiff_t stride;
    };

    template <int Blocks>
    void measure(Rows pixels, Rows means, int firstBlock) {
        constexpr int kPixelVectors = (Blocks * kBlockSide + sizeof(U8x16) - 1) / sizeof(U8x16);
        std::array<U8x16, kPixelVectors> greatest{};
        for (int y = 0; y < kBlockSide; ++y) {
            std::array<U8x16, kPixelVectors> row{};
            std::memcpy(row.data(), pixels.top + y * pixels.stride + firstBlock * kBlockSide, Blocks * kBlockSide);
            for (int v = 0; v < kPixelVectors; ++v) greatest[v] = simd::max(greatest[v], row[v]);
        }
        std::array<U64x2, kPixelVectors> highest;
        for (int v = 0; v < kPixelVectors; ++v) {
            highest[v] = std::bit_cast<U64x2>(foldLanes<kBlockSide>(greatest[v], simd::max<U8x16>));
        }

        U8x16 leastMean = ~U8x16{};
        U8x16 greatestMean{};
        for (int y = 0; y < kHalfSide; ++y) {
            U8x16 row{};
            std::memcpy(&row, means.top + y * means.stride + firstBlock * kHalfSide, Blocks * kHalfSide);
            leastMean = simd::min(leastMean, row);
            greatestMean = simd::max(greatestMean, row);
        }
        // Bytes subtract without borrowing, so the first byte of each lane is that block's spread.
        const auto spread = std::bit_cast<U32x4>(foldLanes<kHalfSide>(greatestMean, simd::max<U8x16>) -
                                                 foldLanes<kHalfSide>(leastMean, simd::min<U8x16>));

        constexpr int kPixelsPerVector = sizeof(U8x16) / kBlockSide;
        for (int i = 0; i < Blocks; ++i) {
            // Pixel vectors hold two blocks and the vector of means holds four, so block 3 is lane
            // 1 of highest[1] but lane 3 of spread.
            brightest[firstBlock + i] = static_cast<uint8_t>(highest[i / kPixelsPerVector][i % kPixelsPerVector]);
            meanSpread[firstBlock + i] = static_cast<uint8_t>(spread[i]);
        }
    }
};

// The left neighbour counts double: 40 above left, 60 above and 80 left give (60 + 160 + 40) >> 2
// = 65.
int neighbourAverage(int aboveLeft, int above, int left) {
    return (above + 2 * left + aboveLeft) >> 2;
}

/// Turns the block means into block values, in raster order, so that a value spreads over a flat area.
///
/// Whether a block is flat is judged by the means of its 2 × 2 pixels, which hold half the sensor noise of single
/// pixels, while an area at least three pixels across keeps its whole contrast in them.
void correctFlatBlocks(MatrixView<uint8_t> source, MatrixView<uint8_t> pairMeans, Matrix<uint8_t>& values,
                       int minRange) {
    int darkest = kLightPixel;
    for (const uint8_t mean : values.elements()) darkest = std::min<int>(darkest, mean);

    const int cols = values.cols();
    for (int r = 1; r < values.rows(); ++r) {
        const BlockContrast contrast(source, pairMeans, r);
        // This row is already corrected, so an inherited value can travel right and down through a
        // run of flat blocks.
        const uint8_t* above = values.row(r - 1);
        uint8_t* row = values.row(r);
        int left = row[0];
        for (int c = 1; c < cols; ++c) {
            // Only a value above all of its pixels makes a flat block as dark as its neighbours. Below its brightest,
            // the value would split the block's noise into dark and light.
            const int inherited = neighbourAverage(above[c - 1], above[c], left);
            // If the neighbours' average does not exceed its brightest pixel, a flat block of mean
            // 200 gets 120 when the darkest mean is 40, which pulls the threshold down so that its
            // pixels tend to come out light. Here row[c] is still the given mean.
            const int flatValue = inherited > contrast.brightest[c] ? inherited : (row[c] + darkest) >> 1;
            left = contrast.meanSpread[c] < minRange ? flatValue : row[c];
            row[c] = static_cast<uint8_t>(left);
        }
    }
}

int blockMean(MatrixView<uint8_t> source, int r, int c) {
    int sum = 0;
    for (int y = 0; y < kBlockSide; ++y) {
        const uint8_t* pixels = source.row(r * kBlockSide + y) + c * kBlockSide;
        sum = std::accumulate(pixels, pixels + kBlockSide, sum);
    }
    return sum / (kBlockSide * kBlockSide);
}

void computeBlockValues(MatrixView<uint8_t> source, Matrix<uint8_t>& values, int minRange) {
    for (int r = 0; r < values.rows(); ++r) {
        const BlockRanges ranges(source, r);
        for (int c = 0; c < values.cols(); ++c) {
            int value = blockMean(source, r, c);
            // A span equal to minRange is flat here, unlike in correctFlatBlocks. With pixels from
            // 195 to 205, a mean of 200 and a minRange of 24, the value is 100 unless the
            // neighbours average 195 or more.
            if (ranges.high[c] - ranges.low[c] <= minRange) {
                value /= 2;
                if (r >= 1 && c >= 1) {
                    const int inherited = neighbourAverage(values(r - 1, c - 1), values(r - 1, c), values(r, c - 1));
                    if (inherited >= ranges.low[c]) value = inherited;
                }
            }
            values(r, c) = static_cast<uint8_t>(value);
        }
    }
}

/// The sum of `valueAt(i)` for i from -radius to radius, each clamped to [0, count).
template <typename Sum, typename ValueAt>
Sum firstWindowSum(Sum radius, int count, ValueAt valueAt) {
    // Clamped positions repeat the end values, so the work is bounded by count however large the
    // radius is. Radius 2 over two values gives 2 × v0 + 1 × v1 + (v0 + v1), five terms in all.
    const int last = static_cast<int>(std::min<Sum>(radius, count - 1));
    Sum sum = radius * valueAt(0) + (radius - last) * valueAt(last);
    for (int i = 0; i <= last; ++i) sum += valueAt(i);
    return sum;
}

void thresholdRow(const uint8_t* pixels, const uint8_t* thresholds, uint8_t* __restrict out, ptrdiff_t count) {
    for (ptrdiff_t x = 0; x < count; ++x) out[x] = pixels[x] > thresholds[x] ? kLightPixel : kDarkPixel;
}

void thresholdBlockRow(MatrixView<uint8_t> source, int blockRow, const BlockRow& thresholds,
                       Matrix<uint8_t>& destination) {
    const int blocks = source.cols() / kBlockSide;
    // One block longer than the widest grid, as up to 7 pixels right of the last block take its
    // threshold.
    std::array<uint8_t, (kMaxBlockCols + 1) * kBlockSide> perPixel;
    for (int c = 0; c < blocks; ++c) std::fill_n(&perPixel[c * kBlockSide], kBlockSide, thresholds[c]);
    std::fill_n(&perPixel[blocks * kBlockSide], kBlockSide, thresholds[blocks - 1]);

    const bool isLast = blockRow + 1 == source.rows() / kBlockSide;
    // The last row of blocks also takes the pixel rows left over, so it can cover up to 15.
    const int end = isLast ? source.rows() : (blockRow + 1) * kBlockSide;
    for (int y = blockRow * kBlockSide; y < end; ++y) {
        thresholdRow(source.row(y), perPixel.data(), destination.row(y), source.cols());
    }
}

/// Compares the pixels with sliding averages of the block values. The sums have the type of the radius, which may be
/// a `std::integral_constant` to save the divisions.
template <typename Radius>
void thresholdByAverages(MatrixView<uint8_t> source, MatrixView<uint8_t> values, Radius radius,
                         Matrix<uint8_t>& destination) {
    using Sum = decltype(+radius);
    const int rows = values.rows();
    const int cols = values.cols();
    // Going from i to i + 1, the window gains i + radius + 1 and loses i - radius. Clamping
    // matches firstWindowSum, so edge values keep their repeats, and the step after the last block
    // stays inside the arrays.
    const auto entering = [=](int i, int count) { return static_cast<int>(std::min<Sum>(i + radius + 1, count - 1)); };
    const auto leaving = [=](int i) { return static_cast<int>(std::max<Sum>(i - radius, 0)); };

    // Sums down the window, one for each column of blocks, so that moving sideways costs one
    // addition and one subtraction whatever the radius.
    std::array<Sum, kMaxBlockCols> columnSums;
    for (int c = 0; c < cols; ++c) {
        columnSums[c] = firstWindowSum<Sum>(radius, rows, [&](int r) { return values.unchecked(r, c); });
    }

    for (int r = 0; r < rows; ++r) {
        BlockRow thresholds;
        Sum sum = firstWindowSum<Sum>(radius, cols, [&](int c) { return columnSums[c]; });
        for (int c = 0; c < cols; ++c) {
            // Clamped positions count too, so the divisor is the same at the edges, 25 for a
            // radius of 2, and the average of bytes fits a byte.
            thresholds[c] = static_cast<uint8_t>(sum / ((2 * radius + 1) * (2 * radius + 1)));
            sum += columnSums[entering(c, cols)] - columnSums[leaving(c)];
        }
        thresholdBlockRow(source, r, thresholds, destination);

        // Moves the column sums on to row r + 1, so it has to come after the thresholds of row r.
        const uint8_t* added = values.row(entering(r, rows));
        const uint8_t* removed = values.row(leaving(r));
        for (int c = 0; c < cols; ++c) columnSums[c] += added[c] - removed[c];
    }
}

}  // namespace

void binarizeBlocks(MatrixView<uint8_t> source, MatrixView<uint8_t> pairMeans, MatrixView<uint8_t> blockMeans,
                    Matrix<uint8_t>& destination, uint8_t minRange) {
    constexpr int kMinBlocksToCorrect = 3;
    constexpr int kRadius = 2;

    BlockTable table;
    Matrix<uint8_t> values = blockGridOver(table, source);
    const bool halvesSource = pairMeans.rows() == source.rows() / 2 && pairMeans.cols() == source.cols() / 2;
    // Checked before any element is read, because the loops below take their counts from the
    // source.
    if (!canBinarize(source, destination) || !halvesSource || !blockMeans.hasShapeOf(values)) {
        destination.fill(kDarkPixel);
        return;
    }

    for (int r = 0; r < values.rows(); ++r) std::copy_n(blockMeans.row(r), values.cols(), values.row(r));
    const int shorterSide = std::min(values.rows(), values.cols());
    if (shorterSide >= kMinBlocksToCorrect) correctFlatBlocks(source, pairMeans, values, minRange);

    // A smaller grid gets a radius of 0, which makes the window a single block and its own value
    // the threshold.
    if (shorterSide >= 2 * kRadius + 1) {
        thresholdByAverages(source, values, std::integral_constant<int, kRadius>(), destination);
    } else {
        thresholdByAverages(source, values, int64_t{0}, destination);
    }
}

void binarizeBlocksLarge(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, int radius, uint8_t minRange) {
    // Keeps the sums within 64 bits. Long before it, every threshold is the mean of the four corner blocks.
    constexpr int64_t kMaxRadius = 1 << 26;

    if (!canBinarize(source, destination) || radius < 0) {
        destination.fill(kDarkPixel);
        return;
    }

    BlockTable table;
    Matrix<uint8_t> values = blockGridOver(table, source);
    computeBlockValues(source, values, minRange);
    // At the cap a sum can reach 255 × (2^27 + 1)^2, about 4.6 × 10^18, half of what a signed
    // 64-bit integer holds.
    thresholdByAverages(source, values, std::min<int64_t>(radius, kMaxRadius), destination);
}

}  // namespace kelm
