/*
 * Interpolates between pixels in three ways: one position with a white surrounding, whole planes
 * in fixed point, and 4-byte pixels in float. Both resizes turn each destination index into a tap,
 * that is, two source pixels and a weight, on each axis. The fixed-point path computes the column
 * taps once, then blends two source rows into a buffer and the buffer's columns into the output.
 * NV21 images take that path twice, for luminance and chroma, with the same steps.
 */
#include "image/filters/Resample.h"

#include <algorithm>
#include <cmath>

#include "image/filters/PlaneOperations.h"

namespace kelm::core {
namespace {

constexpr uint8_t kWhite = 255;
constexpr uint8_t kNeutralChroma = 128;

// Two blends add 24 fraction bits to an 8-bit pixel, which fills 32 bits exactly. One more bit
// here would overflow the sums.
constexpr int kFractionBits = 12;
constexpr int kOnePixel = 1 << kFractionBits;

/// The two source pixels around a position on one axis, and the weight of the second.
template <typename Weight>
struct Tap {
    // Both indices are the same at the last pixel, where the weight then has no effect.
    int first = 0;
    int second = 0;
    Weight weight = 0;
};

/// Source pixels per destination pixel, in fixed point.
struct Steps {
    int64_t x = 0;
    int64_t y = 0;
};

Steps stepsBetween(MatrixView<uint8_t> source, MatrixView<uint8_t> destination) {
    // The destination must not be empty, since its sides are divisors. Going from 4 columns to 2
    // gives a step of 8192, or two pixels.
    return {int64_t{source.cols()} * kOnePixel / destination.cols(),
            int64_t{source.rows()} * kOnePixel / destination.rows()};
}

Tap<uint16_t> fixedPointTap(int index, int64_t step, int sourceLength) {
    const int last = sourceLength - 1;
    // This is (i + ½) s - ½ in fixed point. With a step of 8192, index 1 lands on 2048 + 8192 =
    // 10240, which is halfway between pixels 2 and 3.
    const int64_t centre = ((step - kOnePixel) >> 1) + index * step;
    // Enlarging puts the outer centres beyond the source: from 2 pixels to 4, index 0 falls on
    // -1024 and index 3 on 5120, which become 0 and 4096. The remainder below relies on a position
    // that is not negative.
    const int64_t position = std::clamp<int64_t>(centre, 0, int64_t{last} * kOnePixel);
    const auto first = static_cast<int>(position >> kFractionBits);
    return {first, std::min(first + 1, last), static_cast<uint16_t>(position % kOnePixel)};
}

Tap<float> floatTap(int index, int sourceLength, int length) {
    const int last = sourceLength - 1;
    const float step = static_cast<float>(sourceLength) / static_cast<float>(length);
    // Only the lower end is clamped here. Past the last pixel both indices coincide, so the
    // leftover weight changes nothing: from 2 pixels to 4, index 3 is at 1.25 and reads pixel 1
    // twice.
    const float position = std::max((static_cast<float>(index) + 0.5f) * step - 0.5f, 0.0f);
    const int whole = saturateCast<int>(position);
    const int first = std::min(whole, last);
    return {first, std::min(first + 1, last), position - static_cast<float>(whole)};
}

/// Exact, so blending the rows before the columns changes no result. After both, 255 · 4096² still fits 32 bits.
uint32_t blend(uint32_t first, uint32_t second, uint16_t weight) {
    // The weights add up to 4096, so the result is the blend times 4096: 100 and 200 with weight
    // 1024 give 512000, or 125 · 4096.
    return first * static_cast<uint16_t>(kOnePixel - weight) + second * weight;
}

float blend(float first, float second, float weight) {
    return first * (1 - weight) + second * weight;
}

void blendRows(const uint8_t* upper, const uint8_t* lower, uint16_t weight, std::span<uint32_t> blended) {
    for (size_t x = 0; x < blended.size(); ++x) blended[x] = blend(uint32_t{upper[x]}, uint32_t{lower[x]}, weight);
}

/// Neither matrix is empty, and both count their columns in bytes, of which `Channels` make a pixel.
template <int Channels>
void resampleChannels(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, Steps steps) {
    // The column taps are the same in every row, so they are worked out once. They count pixels,
    // while the buffer below holds every byte of a source row.
    std::vector<Tap<uint16_t>> columnTaps(destination.cols() / Channels);
    for (int x = 0; auto& tap : columnTaps) tap = fixedPointTap(x++, steps.x, source.cols() / Channels);
    std::vector<uint32_t> blended(source.cols());

    for (int y = 0; y < destination.rows(); ++y) {
        const auto rowTap = fixedPointTap(y, steps.y, source.rows());
        blendRows(source.row(rowTap.first), source.row(rowTap.second), rowTap.weight, blended);

        uint8_t* out = destination.row(y);
        for (const auto [first, second, weight] : columnTaps) {
            for (int c = 0; c < Channels; ++c) {
                // Channels are interleaved, so pixel 3 of a two-channel row is at 6 and 7. Each
                // blend multiplied by 4096, and the shift by 24 removes both factors, dropping the
                // fraction.
                const uint32_t sum = blend(blended[first * Channels + c], blended[second * Channels + c], weight);
                *out++ = static_cast<uint8_t>(sum >> (2 * kFractionBits));
            }
        }
    }
}

}  // namespace

uint8_t sampleBilinearU8(MatrixView<uint8_t> plane, float x, float y) {
    // Comparisons with NaN are false, so such a position fails this test too, and the conversions
    // to int below see only values near the plane.
    const bool touchesPlane =
        x > -1 && y > -1 && x < static_cast<float>(plane.cols()) && y < static_cast<float>(plane.rows());
    if (!touchesPlane) return kWhite;

    const float left = std::floor(x);
    const float top = std::floor(y);
    const float fx = x - left;
    // Positions less than a pixel outside fade into white: at x = -0.25 beside a pixel of 55 the
    // row gives 255 · 0.25 + 55 · 0.75 = 105.
    const auto pixel = [&](int r, int c) -> float { return plane.contains(r, c) ? plane.unchecked(r, c) : kWhite; };
    const auto alongRow = [&, c = static_cast<int>(left)](int r) {
        return std::fma(pixel(r, c), 1 - fx, pixel(r, c + 1) * fx);
    };

    const float upper = alongRow(static_cast<int>(top));
    const float lower = alongRow(static_cast<int>(top) + 1);
    // Adding one half before truncation rounds to nearest, as the value is never negative, and
    // 255.5 still becomes 255.
    return static_cast<uint8_t>(std::fma(lower - upper, y - top, upper) + 0.5f);
}

void resampleU8(MatrixView<uint8_t> source, std::span<uint8_t> destination, Size size) {
    Matrix<uint8_t> resized = writablePlaneOver(destination, size);
    // Has to precede `stepsBetween`, which divides by the sides of the destination.
    if (source.empty() || resized.empty()) return;
    resampleChannels<1>(source, resized, stepsBetween(source, resized));
}

void resampleNV21(std::span<const uint8_t> source, Size sourceSize, std::span<uint8_t> destination, Size size) {
    const MatrixView<uint8_t> luminance = planeOver(source, sourceSize);
    Matrix<uint8_t> resized = writablePlaneOver(destination, size);
    if (luminance.empty() || resized.empty()) return;
    // The chroma reuses these steps to stay aligned with the luminance. From 5 columns to 4 the
    // step is 5120, though both have 2 chroma pairs; the clamp in `fixedPointTap` keeps the second
    // pair inside.
    const Steps steps = stepsBetween(luminance, resized);
    resampleChannels<1>(luminance, resized, steps);

    const MatrixView<uint8_t> chroma = chromaOfNV21(source, sourceSize);
    Matrix<uint8_t> resizedChroma = writableChromaOfNV21(destination, size);
    // A luminance one pixel wide or high has no chroma to read, yet the new image may need some.
    if (chroma.empty()) {
        resizedChroma.fill(kNeutralChroma);
    } else if (!resizedChroma.empty()) {
        resampleChannels<2>(chroma, resizedChroma, steps);
    }
}

std::vector<uint8_t> resizeBilinear(std::span<const uint8_t> source, Size sourceSize, Size size) {
    // Also catches negative sides, before they reach a division or the size of the allocation.
    if (std::min({sourceSize.width, sourceSize.height, size.width, size.height}) <= 0) return {};
    // Columns are bytes here, so a pixel's channels are found at 4x + channel.
    const MatrixView<uint8_t> bytes = planeOver(source, {kBytesPerRGBA * sourceSize.width, sourceSize.height});

    std::vector<uint8_t> resized(size_t{kBytesPerRGBA} * size.width * size.height);
    uint8_t* out = resized.data();
    for (int y = 0; y < size.height; ++y) {
        const Tap<float> rows = floatTap(y, sourceSize.height, size.height);
        // Blends vertically between the two rows of this tap; the loop below calls it for the left
        // and right pixel and blends those horizontally.
        const auto alongColumn = [&](int x, int channel) {
            const int byte = kBytesPerRGBA * x + channel;
            return blend(static_cast<float>(bytes.unchecked(rows.first, byte)),
                         static_cast<float>(bytes.unchecked(rows.second, byte)), rows.weight);
        };
        for (int x = 0; x < size.width; ++x) {
            const auto [left, right, weight] = floatTap(x, sourceSize.width, size.width);
            // The source's fourth byte is never read.
            for (int channel = 0; channel < 3; ++channel) {
                *out++ = static_cast<uint8_t>(blend(alongColumn(left, channel), alongColumn(right, channel), weight));
            }
            *out++ = kOpaqueAlpha;
        }
    }
    return resized;
}

}  // namespace kelm::core
