#include "features/corners/ShiTomasi.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Simd.h"

namespace kelm {
namespace {

using simd::I16x8;

constexpr int kRadius = 4;
constexpr int kSide = 2 * kRadius + 1;
constexpr int kLanes = sizeof(I16x8) / sizeof(int16_t);

/// A central difference is twice the derivative, so its square is four times too large.
constexpr double kNormalisation = 4.0 * kSide * kSide;

/// Σ g gᵀ over central differences g.
struct StructureTensor {
    int xx = 0;
    int yy = 0;
    int xy = 0;

    void add(int gx, int gy) {
        xx += gx * gx;
        yy += gy * gy;
        xy += gx * gy;
    }

    /// Everything before the root is exact in double.
    [[nodiscard]] double smallerEigenvalue() const {
        const double trace = xx + yy;
        const double determinant = static_cast<double>(xx) * yy - static_cast<double>(xy) * xy;
        return (trace - std::sqrt(trace * trace - 4 * determinant)) / 2;
    }
};

void addColumn(StructureTensor& tensor, const uint8_t* pixel, int stride, int rows) {
    for (int y = 0; y < rows; ++y, pixel += stride) tensor.add(pixel[1] - pixel[-1], pixel[stride] - pixel[-stride]);
}

/// The differences are laid out flat first, as compilers turn a plain dot product into widening multiply-adds.
StructureTensor tensorOfEightColumns(const uint8_t* pixels, int stride) {
    std::array<int16_t, kSide * kLanes> gx;
    std::array<int16_t, kSide * kLanes> gy;
    for (int y = 0; y < kSide; ++y, pixels += stride) {
        simd::store(&gx[y * kLanes], simd::loadWidened(pixels + 1) - simd::loadWidened(pixels - 1));
        simd::store(&gy[y * kLanes], simd::loadWidened(pixels + stride) - simd::loadWidened(pixels - stride));
    }

    StructureTensor tensor;
    for (int i = 0; i < kSide * kLanes; ++i) tensor.add(gx[i], gy[i]);
    return tensor;
}

}  // namespace

int shiTomasiScore(MatrixView<uint8_t> image, Point2D point) {
    const int left = std::max(point.x - kRadius, 1);
    const int top = std::max(point.y - kRadius, 1);
    const int columns = std::min(point.x + kRadius, image.cols() - 2) - left + 1;
    const int rows = std::min(point.y + kRadius, image.rows() - 2) - top + 1;
    if (columns < 1 || rows < 1) return 0;

    const uint8_t* first = image.row(top) + left;
    const bool isWhole = columns == kSide && rows == kSide;
    StructureTensor tensor = isWhole ? tensorOfEightColumns(first, image.rowStride()) : StructureTensor();
    for (int x = isWhole ? kLanes : 0; x < columns; ++x) addColumn(tensor, first + x, image.rowStride(), rows);
    return static_cast<int>(tensor.smallerEigenvalue() / kNormalisation);
}

}  // namespace kelm
