/*
 * Condenses pixels, histograms and moment matrices into a few numbers. For sharpness, the area is
 * clipped so that its pixels have all their neighbours, a structure tensor is summed row by row,
 * and its squared norm is divided by a bar that depends on the pixel count. The other functions
 * are independent of that path, and `histogramStatistics` alone writes to its argument.
 */
#include "image/filters/Measures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "image/Image.h"
#include "image/filters/Gradient.h"
#include "math/geometry/Angles.h"

namespace kelm::core {
namespace {

/// Sums of the products of central differences. Being integers they are exact in any order, so their loop vectorises.
struct StructureTensor {
    int64_t xx = 0;
    int64_t xy = 0;
    int64_t yy = 0;

    /// At most 32767 pixels, whose sums fit 32 bits.
    void addRow(const uint8_t* pixels, ptrdiff_t rowStride, int count) {
        // No product exceeds 255² = 65025 in size, and 32767 of them make 2130674175, just below
        // the int32_t limit of 2147483647.
        int32_t rowXX = 0;
        int32_t rowXY = 0;
        int32_t rowYY = 0;
        for (ptrdiff_t x = 0; x < count; ++x) {
            const auto gx = static_cast<int16_t>(pixels[x + 1] - pixels[x - 1]);
            const auto gy = static_cast<int16_t>(pixels[x + rowStride] - pixels[x - rowStride]);
            rowXX += gx * gx;
            rowXY += gx * gy;
            rowYY += gy * gy;
        }
        xx += rowXX;
        xy += rowXY;
        yy += rowYY;
    }

    [[nodiscard]] float squaredNorm() const {
        const auto a = static_cast<float>(xx);
        const auto b = static_cast<float>(xy);
        const auto d = static_cast<float>(yy);
        const float trace = a + d;
        // Equals a² + d² + 2b², the sum of the squared elements. For a = 3, b = 1, d = 1 it is 16
        // - 4 = 12.
        return trace * trace - 2 * (a * d - b * b);
    }
};

/// The squared norm from which an area of so many pixels counts as fully sharp.
float fullSharpness(int pixels) {
    constexpr float kPerSquaredPixel = 35000;
    constexpr int kPixelsPerPatch = 48 * 48;
    constexpr int kMostPatches = 16;
    const auto n = static_cast<float>(pixels);
    // The tensor holds sums, not means, hence the n². An area of 96 × 96 has 9216 / 2304 = 4
    // patches, so its bar is 4 · 35000 · n²; the factor stops growing at 16 patches.
    return n * (n * kPerSquaredPixel) * static_cast<float>(std::clamp(pixels / kPixelsPerPatch, 1, kMostPatches));
}

}  // namespace

bool histogramStatistics(MixtureRecord& record) {
    const std::span<const int32_t> bins = record.histogram;
    // The 64-bit start value makes the whole accumulation 64 bits wide; a plain 0 would add in
    // int.
    record.total = std::accumulate(bins.begin(), bins.end(), int64_t{0});
    if (record.total == 0) return false;

    double sumOfSquares = 0;
    for (int i = 0; i < static_cast<int>(bins.size()); ++i) {
        sumOfSquares += static_cast<double>(i) * i * bins[i];
        // A total other than 0 implies a bin that is not 0, so `used` is set whenever the tables
        // below are sized by it. Bins {0, 3, 0, 1} give 4, and a root mean square of √(12 / 4) ≈
        // 1.73.
        if (bins[i] != 0) record.used = i + 1;
    }
    for (MixtureRecord::Component& component : record.components) {
        component.table.resize(record.used);
        component.weight = 0.5f;
    }
    const float rms = std::sqrt(static_cast<float>(sumOfSquares / static_cast<double>(record.total)));
    record.components[0].scale = rms;
    record.components[1].scale = rms / 5;
    return true;
}

PrincipalAxes principalAxes(MatrixView<float> moments) {
    const float a = moments(0, 0);
    const float d = moments(1, 1);
    const float mixed = moments(0, 1) + moments(1, 0);
    const auto momentAlong = [&](float angle) {
        const float sine = std::sin(angle);
        return 0.5f * mixed * std::sin(2 * angle) + (d - a) * sine * sine + a;
    };

    // The moment has its extremes here and a quarter turn further on. For a = 1, d = 3 and no
    // mixed part this is π / 2 with moment 3, the other is π with moment 1, and the comparison
    // below puts the smaller first.
    const float first = std::atan2(mixed, a - d) / 2;
    const float second = first + kPi / 2;
    const float firstMoment = momentAlong(first);
    const float secondMoment = momentAlong(second);
    if (secondMoment < firstMoment) return {second, first, secondMoment, firstMoment};
    return {first, second, firstMoment, secondMoment};
}

float patchSharpness(MatrixView<uint8_t> plane, Rect area) {
    // Besides keeping the neighbour reads inside the plane, the int16_t limits hold every row
    // within the length that `addRow` can sum.
    area.intersect(Rect(1, 1, saturateCast<int16_t>(plane.cols() - 2), saturateCast<int16_t>(plane.rows() - 2)));

    StructureTensor tensor;
    for (int y = area.y0; y < area.y1; ++y) tensor.addRow(plane.row(y) + area.x0, plane.rowStride(), area.width());

    const float value = tensor.squaredNorm();
    const float full = fullSharpness(area.area());
    // Comparing first avoids 0 / 0 for an empty area, where both values are 0.
    return full <= value ? 1 : value / full;
}

float imageSharpness(const Image& image, Rect area) {
    return patchSharpness(image.luminance(), area);
}

float meanSobelMagnitude(MatrixView<uint8_t> plane) {
    float sum = 0;
    for (int y = 1; y < plane.rows() - 1; ++y) {
        for (int x = 1; x < plane.cols() - 1; ++x) {
            const auto [dx, dy] = sobelAt(plane, y, x);
            sum += Point2D(dx, dy).length();
        }
    }
    // The loops skip the border, where a Sobel kernel lacks neighbours, so the divisor counts
    // inner pixels only.
    return sum / static_cast<float>(int64_t{plane.rows() - 2} * (plane.cols() - 2));
}

}  // namespace kelm::core
