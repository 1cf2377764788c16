/*
 * Shrinks byte planes by averaging square blocks, and doubles them by repeating pixels. Halving a
 * plane has a loop of its own over pairs of rows. The general path adds up each column over a band
 * of rows, and then adds neighbouring sums into blocks. An NV21 image is reduced in two passes,
 * the luminance first and then the chroma, whose two channels are kept apart.
 */
#include "image/filters/BoxReduce.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "core/Saturate.h"
#include "image/filters/PlaneOperations.h"

namespace kelm::core {
namespace {

/// Adding the halves of a 16-bit word keeps the vectorised loop in 16-bit lanes, with no shuffle to part the pixels.
uint16_t pairSum(const uint8_t* pair) {
    uint16_t word = 0;
    std::memcpy(&word, pair, sizeof word);
    // Either byte order gives the same sum, at most 510.
    return static_cast<uint16_t>((word & 0xff) + (word >> 8));
}

// Four bytes add up to at most 1020, well within 16 bits; 10, 11, 11 and 11 give 43 >> 2 = 10.
// `out` must not overlap the input rows.
void halveRows(const uint8_t* upper, const uint8_t* lower, uint8_t* __restrict out, ptrdiff_t count) {
    for (ptrdiff_t x = 0; x < count; ++x) {
        const auto sum = static_cast<uint16_t>(pairSum(upper + 2 * x) + pairSum(lower + 2 * x));
        out[x] = static_cast<uint8_t>(sum >> 2);
    }
}

void halveInto(MatrixView<uint8_t> source, Matrix<uint8_t>& halved) {
    if (halved.empty()) return;
    for (int y = 0; y < halved.rows(); ++y) {
        halveRows(source.row(2 * y), source.row(2 * y + 1), halved.row(y), halved.cols());
    }
}

void sumColumns(MatrixView<uint8_t> band, std::span<uint32_t> sums) {
    fillU32(0, sums);
    for (int y = 0; y < band.rows(); ++y) {
        const uint8_t* row = band.row(y);
        for (size_t x = 0; x < sums.size(); ++x) sums[x] += row[x];
    }
}

/// Both matrices count their columns in bytes, of which `Channels` make a pixel.
template <int Channels>
void reduceBlocks(MatrixView<uint8_t> source, Matrix<uint8_t> reduced, int k) {
    if (reduced.empty()) return;
    const int side = 1 << k;
    const int bytesPerRow = reduced.cols();
    std::vector<uint32_t> columnSums(bytesPerRow * side);

    for (int y = 0; y < reduced.rows(); ++y) {
        sumColumns(source.window(y * side, 0, side, source.cols()), columnSums);
        uint8_t* out = reduced.row(y);
        for (int x = 0; x < bytesPerRow; ++x) {
            const int channel = x % Channels;
            // Starts at the block's first sum of the same channel. With two channels, side 4 and x
            // = 5, the channel is 1 and the start (5 − 1) · 4 + 1 = 17, so the loop adds the sums
            // at 17, 19, 21 and 23.
            const uint32_t* block = &columnSums[(x - channel) * side + channel];
            uint64_t sum = 0;
            for (int i = 0; i < side; ++i) sum += block[i * Channels];
            out[x] = static_cast<uint8_t>(sum >> (2 * k));
        }
    }
}

void doubleRow(const uint8_t* row, uint8_t* __restrict out, ptrdiff_t count) {
    for (ptrdiff_t x = 0; x < count; ++x) out[2 * x] = out[2 * x + 1] = row[x];
}

}  // namespace

void halfSize(MatrixView<uint8_t> source, std::span<uint8_t> destination) {
    Matrix<uint8_t> halved = writablePlaneOver(destination, {source.cols() / 2, source.rows() / 2});
    halveInto(source, halved);
}

void halveMatrix(MatrixView<uint8_t> source, Matrix<uint8_t>& destination) {
    destination.reshape(source.rows() / 2, source.cols() / 2);
    halveInto(source, destination);
}

void boxReduce(MatrixView<uint8_t> source, std::span<uint8_t> destination, int k) {
    assert(k >= 0 && k < 31);
    if (k == 1) {
        halfSize(source, destination);
    } else {
        reduceBlocks<1>(source, writablePlaneOver(destination, {source.cols() >> k, source.rows() >> k}), k);
    }
}

void boxReduceNV21(std::span<const uint8_t> source, Size size, std::span<uint8_t> destination, int k) {
    const Size reduced(size.width >> k, size.height >> k);
    boxReduce(planeOver(source, size), destination, k);
    // Chroma has half the rows and columns, so the same k fits: for 640 × 480 and k = 2, the
    // luminance becomes 160 × 120 and the 320 × 240 chroma pairs become 80 × 60.
    reduceBlocks<2>(chromaOfNV21(source, size), writableChromaOfNV21(destination, reduced), k);
}

void upsample2x(MatrixView<uint8_t> source, Matrix<uint8_t>& destination) {
    // A plane without pixels can have a side of any length.
    const auto doubled = [](int side) { return saturateCast<int>(2 * int64_t{side}); };
    destination.reshape(doubled(source.rows()), doubled(source.cols()));
    // A plane without columns may still have so many rows that 2 * y in the loop would overflow.
    if (destination.empty()) return;
    for (int y = 0; y < source.rows(); ++y) {
        doubleRow(source.row(y), destination.row(2 * y), source.cols());
        std::copy_n(destination.row(2 * y), destination.cols(), destination.row(2 * y + 1));
    }
}

}  // namespace kelm::core
