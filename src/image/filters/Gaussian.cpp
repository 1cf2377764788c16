#include "image/filters/Gaussian.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/Saturate.h"

namespace kelm::core {
namespace {

/// No pixel is further from another. It bounds the memory that an absurd σ can ask for.
constexpr int kMaxKernelRadius = 32767;
constexpr int kMaxSmoothingRadius = 10;

int radiusFor(float sigma, int limit) {
    return std::clamp(saturateCast<int>(std::ceil(sigma)), 0, limit);
}

/// exp(exponent(k)) for k = -radius…radius, scaled to sum to 1.
template <typename Exponent>
std::vector<float> normalisedBell(int radius, Exponent exponent) {
    // The centre is not computed: for a vanishing σ its exponent would be 0 · ∞.
    std::vector<float> taps(2 * static_cast<size_t>(radius) + 1, 1.0f);
    for (int k = 1; k <= radius; ++k) taps[radius - k] = taps[radius + k] = std::exp(exponent(k));

    const float sum = std::accumulate(taps.begin(), taps.end(), 0.0f);
    for (float& tap : taps) tap /= sum;
    return taps;
}

void addScaled(std::span<float> sums, const float* values, float weight) {
    for (size_t x = 0; x < sums.size(); ++x) sums[x] = std::fma(values[x], weight, sums[x]);
}

/// The sums are truncated to whole numbers of at least 0, but may exceed a byte.
Matrix<float> filterColumns(MatrixView<uint8_t> source, std::span<const float> kernel) {
    const int taps = static_cast<int>(kernel.size());
    const int cols = source.cols();
    Matrix<float> filtered(source.rows(), cols);

    for (int y = 0; y < source.rows(); ++y) {
        float* sums = filtered.row(y);
        const int top = y - taps / 2;
        for (int r = std::max(top, 0); r < std::min(top + taps, source.rows()); ++r) {
            const float weight = kernel[r - top];
            for (int x = 0; x < cols; ++x) {
                sums[x] = std::fma(static_cast<float>(source.unchecked(r, x)), weight, sums[x]);
            }
        }
        for (int x = 0; x < cols; ++x) sums[x] = static_cast<float>(saturateCast<uint32_t>(sums[x]));
    }
    return filtered;
}

void filterRow(const float* row, std::span<const float> kernel, std::span<float> sums) {
    const int taps = static_cast<int>(kernel.size());
    const int cols = static_cast<int>(sums.size());
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (int k = 0; k < taps; ++k) {
        const int offset = k - taps / 2;
        const int begin = std::max(-offset, 0);
        const int end = std::min(cols - offset, cols);
        if (begin < end) addScaled(sums.subspan(begin, end - begin), row + begin + offset, kernel[k]);
    }
}

/// The centre and one side of the kernel of `gaussianSmooth`.
std::vector<float> smoothingWeights(float sigma) {
    const int radius = radiusFor(sigma, kMaxSmoothingRadius);
    std::vector<float> weights(radius + 1, 1.0f);
    for (int k = 1; k <= radius; ++k) weights[k] = std::exp(static_cast<float>(-k * k) / (2 * sigma * sigma));

    const float scale = 1 / (1 + 2 * std::accumulate(weights.begin() + 1, weights.end(), 0.0f));
    for (float& weight : weights) weight *= scale;
    return weights;
}

/// The rounded mean around (y, x) along its row.
uint8_t smoothAlongRow(MatrixView<uint8_t> plane, int y, int x, std::span<const float> weights) {
    float sum = static_cast<float>(plane(y, x)) * weights[0] + 0.5f;
    for (int k = 1; k < static_cast<int>(weights.size()); ++k) {
        sum += weights[k] * static_cast<float>(plane(y, x - k) + plane(y, x + k));
    }
    return static_cast<uint8_t>(sum);
}

}  // namespace

std::vector<float> gaussianKernel(float sigma) {
    return normalisedBell(radiusFor(sigma, kMaxKernelRadius),
                          [&](int k) { return static_cast<float>(-k * k) * (0.5f / (sigma * sigma)); });
}

std::vector<float> gaussianKernelBySize(int size, float spread) {
    const int radius = std::max(size / 2, 1);
    return normalisedBell(radius, [&](int k) {
        const float deviations = static_cast<float>(k) * spread / static_cast<float>(radius);
        return -0.5f * deviations * deviations;
    });
}

void convolveSeparable(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, std::span<const float> vertical,
                       std::span<const float> horizontal, float divisor) {
    const Matrix<float> columnSums = filterColumns(source, vertical);
    destination.reshape(source.rows(), source.cols());
    if (divisor == 0) divisor = 1;

    std::vector<float> sums(source.cols());
    for (int y = 0; y < source.rows(); ++y) {
        filterRow(columnSums.row(y), horizontal, sums);
        for (int x = 0; x < source.cols(); ++x) destination.unchecked(y, x) = saturateCast<uint8_t>(sums[x] / divisor);
    }
}

bool gaussianSmooth(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, float sigma) {
    const int rows = source.rows();
    const int cols = source.cols();
    if (!destination.hasShapeOf(source) || rows < 3 || cols < 3) return false;
    const std::vector<float> weights = smoothingWeights(sigma);

    Matrix<uint8_t> smoothedRows(rows, cols);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) smoothedRows.unchecked(y, x) = smoothAlongRow(source, y, x, weights);
    }
    const MatrixView<uint8_t> columns = smoothedRows.transposed();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) destination.unchecked(y, x) = smoothAlongRow(columns, x, y, weights);
    }
    return true;
}

}  // namespace kelm::core
