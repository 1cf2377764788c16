/*
 * Measures blur by how fast the power of an image falls towards high frequencies. Overlapping
 * patches are transformed one by one, their power is summed in rings of similar frequency, and a
 * line fitted in logarithmic coordinates gives each patch its slope. The score comes from the
 * median of these slopes over a reduced image. One `FFT` object serves a whole map.
 */
#include "quality/measures/SpectralSharpness.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "math/FFT.h"
#include "quality/measures/LineFit.h"

namespace kelm::core {
namespace {

constexpr int kPatchSide = 16;
constexpr int kRings = kPatchSide / 2;

using Patch = std::array<float, kPatchSide * kPatchSide>;

/// The power at the frequency (u, v), each of a magnitude below `kRings`, in the half spectrum that `FFT` packs.
float powerAt(const Patch& spectrum, int u, int v) {
    if (u == 0 && v == 0) return spectrum[0] * spectrum[0];
    // A real patch has equal power at opposite frequencies, so the missing half is read from the
    // stored one.
    if (u < 0 || (u == 0 && v < 0)) return powerAt(spectrum, -u, -v);
    // Negative v wrap to the last rows, and each u takes two columns: u = 2, v = -3 is at 13 × 16
    // + 4 = 212.
    const int real = (v + kPatchSide) % kPatchSide * kPatchSide + 2 * u;
    return spectrum[real] * spectrum[real] + spectrum[real + 1] * spectrum[real + 1];
}

std::array<float, kRings> ringPowers(const Patch& spectrum) {
    std::array<float, kRings> powers{};
    for (int v = 1 - kRings; v < kRings; ++v) {
        for (int u = 1 - kRings; u < kRings; ++u) {
            const auto ring = static_cast<int>(Point2D(u, v).length() + 0.5f);
            if (ring < kRings) powers[ring] += powerAt(spectrum, u, v);
        }
    }
    return powers;
}

float spectralSlope(MatrixView<uint8_t> pixels, FFT& fft) {
    constexpr float kSmallestPower = 1e-6f;
    Patch patch;
    for (int y = 0; y < kPatchSide; ++y) {
        for (int x = 0; x < kPatchSide; ++x) patch[y * kPatchSide + x] = pixels.unchecked(y, x);
    }
    // Kept outside the `assert`, which `NDEBUG` removes along with whatever it contains.
    [[maybe_unused]] const bool done = fft.transform2D(patch, kPatchSide, kPatchSide, FFT::Direction::Forward);
    assert(done);

    const std::array<float, kRings> powers = ringPowers(patch);
    std::array<Vector2D, kRings> points;
    for (int ring = 0; ring < kRings; ++ring) {
        // The 1 added to the ring and the floor under the power both keep `log` away from 0.
        points[ring] = {std::log(static_cast<float>(ring + 1)), std::log(std::max(powers[ring], kSmallestPower))};
    }
    return lineFitSlope(points);
}

}  // namespace

Matrix<float> spectralSlopeMap(MatrixView<uint8_t> plane) {
    constexpr int kStep = 2;
    Matrix<float> slopes(plane.rows(), plane.cols());
    FFT fft;
    for (int y = 0; y + kPatchSide < plane.rows(); y += kStep) {
        for (int x = 0; x + kPatchSide < plane.cols(); x += kStep) {
            const float slope = spectralSlope(plane.window(y, x, kPatchSide, kPatchSide), fft);
            slopes.window(y + kPatchSide / 2, x + kPatchSide / 2, kStep, kStep).fill(slope);
        }
    }
    return slopes;
}

float spectralSharpness(const Image& image) {
    constexpr int kLongestSide = 128;
    constexpr float kSteepestSlope = 5.5f;
    Size size = image.size();
    int& longer = size.width > size.height ? size.width : size.height;
    // Shrinks that side alone, so 640 × 480 becomes 128 × 480.
    longer = std::min(longer, kLongestSide);
    if (size.width <= kPatchSide || size.height <= kPatchSide) return -1;
    const ImagePtr resized = image.getResized(size.width, size.height, ResizeMode::Stretch);
    if (!resized) return -1;

    // The slopes are negative, and so come before the zeros of the frame.
    Matrix<float> map = spectralSlopeMap(resized->luminance());
    const std::span<float> slopes = map.elements();
    // The slopes fill about (width - 16) × (height - 16) places, so half that number is the middle
    // one: 4480 for 128 × 96.
    const auto median = slopes.begin() + (size.width - kPatchSide) * (size.height - kPatchSide) / 2;
    std::nth_element(slopes.begin(), median, slopes.end());
    return std::fabs(*median) / kSteepestSlope;
}

}  // namespace kelm::core
