#include "image/filters/Convolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/Saturate.h"
#include "image/filters/PlaneOperations.h"
#include "math/geometry/Angles.h"

namespace kelm::core {
namespace {

/// The first and last position on one axis that are computed rather than repeated.
struct ComputedRange {
    int first = 0;
    int last = 0;

    ComputedRange(int length, int kernelLength)
        : first(kernelLength / 2), last(std::max(length - 1 - kernelLength / 2, first)) {}
};

/// The sums of the windows whose top rows lie in row `top`, for each byte from the left edge on.
void sumWindows(MatrixView<uint8_t> source, int top, MatrixView<int32_t> kernel, int channels,
                std::span<int64_t> sums) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int i = 0; i < kernel.rows(); ++i) {
        for (int j = 0; j < kernel.cols(); ++j) {
            const int64_t weight = kernel.unchecked(i, j);
            const uint8_t* bytes = source.row(top + i) + j * channels;
            for (size_t x = 0; x < sums.size(); ++x) sums[x] += weight * bytes[x];
        }
    }
}

void repeatOutwards(Matrix<uint8_t>& plane, ComputedRange rows, ComputedRange columns, int channels) {
    for (int y = rows.first; y <= rows.last; ++y) {
        uint8_t* row = plane.row(y);
        for (int x = columns.first * channels - 1; x >= 0; --x) row[x] = row[x + channels];
        for (int x = (columns.last + 1) * channels; x < plane.cols(); ++x) row[x] = row[x - channels];
    }
    for (int y = 0; y < plane.rows(); ++y) {
        const int nearest = std::clamp(y, rows.first, rows.last);
        if (nearest != y) std::copy_n(plane.row(nearest), plane.cols(), plane.row(y));
    }
}

/// Filters each of a pixel's `channels` bytes by itself.
void convolveChannels(MatrixView<uint8_t> source, std::span<uint8_t> destination, MatrixView<int32_t> kernel,
                      int32_t offset, int32_t divisor, int channels) {
    Matrix<uint8_t> filtered = writablePlaneOver(destination, {source.cols(), source.rows()});
    const int width = source.cols() / channels;
    if (divisor == 0 || kernel.empty() || width < kernel.cols() || source.rows() < kernel.rows()) {
        filtered.fill(clampByte(offset));
        return;
    }

    const ComputedRange rows(source.rows(), kernel.rows());
    const ComputedRange columns(width, kernel.cols());
    std::vector<int64_t> sums((columns.last - columns.first + 1) * channels);
    for (int y = rows.first; y <= rows.last; ++y) {
        sumWindows(source, y - rows.first, kernel, channels, sums);
        std::transform(sums.begin(), sums.end(), filtered.row(y) + columns.first * channels,
                       [=](int64_t sum) { return saturateCast<uint8_t>(sum / divisor + offset); });
    }
    repeatOutwards(filtered, rows, columns, channels);
}

/// All zeros for a σ that has no such kernel.
Matrix<float> laplacianOfGaussianKernel(int radius, double sigma) {
    const double variance = sigma * sigma;
    const auto twiceVariance = static_cast<float>(2 * variance);
    const auto piSigma4 = static_cast<float>(kPi * variance * variance);

    Matrix<float> kernel(2 * radius + 1, 2 * radius + 1);
    float total = 0;
    for (int i = -radius; i <= radius; ++i) {
        for (int j = -radius; j <= radius; ++j) {
            const float t = static_cast<float>(i * i + j * j) / twiceVariance;
            const float value = (1 - t) / piSigma4 * std::exp(-t);
            kernel.unchecked(radius + i, radius + j) = value;
            total += std::abs(value);
        }
    }
    const bool usable = sigma > 0 && total > 0 && std::isfinite(total);
    for (float& value : kernel.elements()) value = usable ? value / total : 0;
    return kernel;
}

/// Sums row by row over the window whose top-left corner is (top, left).
float correlateAt(MatrixView<uint8_t> plane, int top, int left, MatrixView<float> kernel) {
    float sum = 0;
    for (int i = 0; i < kernel.rows(); ++i) {
        for (int j = 0; j < kernel.cols(); ++j) {
            if (!plane.contains(top + i, left + j)) continue;
            sum = std::fma(static_cast<float>(plane.unchecked(top + i, left + j)), kernel.unchecked(i, j), sum);
        }
    }
    return sum;
}

}  // namespace

void convolveIntU8(MatrixView<uint8_t> source, std::span<uint8_t> destination, MatrixView<int32_t> kernel,
                   int32_t offset, int32_t divisor) {
    convolveChannels(source, destination, kernel, offset, divisor, 1);
}

void convolveIntRGBA(MatrixView<uint8_t> source, std::span<uint8_t> destination, MatrixView<int32_t> kernel,
                     int32_t offset, int32_t divisor) {
    convolveChannels(source, destination, kernel, offset, divisor, kBytesPerRGBA);
    for (size_t alpha = 3; alpha < source.count(); alpha += kBytesPerRGBA) destination[alpha] = kOpaqueAlpha;
}

void convolveFloat(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, MatrixView<float> kernel, float divisor) {
    constexpr float kSmallestDivisor = 0.001f;
    if (std::abs(divisor) < kSmallestDivisor) divisor = 1;

    destination.reshape(source.rows(), source.cols());
    for (int y = 0; y < source.rows(); ++y) {
        for (int x = 0; x < source.cols(); ++x) {
            // Transposed, so that the sum runs column by column.
            const float sum =
                correlateAt(source.transposed(), x - kernel.cols() / 2, y - kernel.rows() / 2, kernel.transposed());
            destination.unchecked(y, x) = saturateCast<uint8_t>(sum / divisor);
        }
    }
}

void sharpen3x3(MatrixView<uint8_t> source, Matrix<uint8_t>& destination) {
    static constexpr std::array<float, 9> kKernel = {-1, -1, -1, -1, 9, -1, -1, -1, -1};
    convolveFloat(source, destination, MatrixView(kKernel.data(), 3, 3), 1);
}

void laplacianOfGaussianFilter(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, int size, double sigma) {
    const int radius = (std::clamp(size, 3, 11) - 1) / 2;
    const Matrix<float> kernel = laplacianOfGaussianKernel(radius, sigma);

    destination.reshape(source.rows(), source.cols());
    destination.fill(0);
    for (int y = radius; y < source.rows() - radius; ++y) {
        for (int x = radius; x < source.cols() - radius; ++x) {
            const auto response = static_cast<int>(correlateAt(source, y - radius, x - radius, kernel));
            destination.unchecked(y, x) = clampByte(source.unchecked(y, x) + response);
        }
    }
}

}  // namespace kelm::core
