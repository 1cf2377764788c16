/*
 * Estimates noise as what is left of an image once its smooth content is cancelled out. Two scores
 * average the responses to a small second-difference kernel, one compares the pixels with their
 * local means, and one ranks small blocks by roughness and averages the variance of the smoothest.
 * The kernel responses and the roughness go through the same convolution helper, which turns
 * signed results into byte magnitudes. The functions share no state, so they can be called in any
 * order.
 */
#include "quality/measures/NoiseMeasures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "image/filters/Convolution.h"
#include "image/filters/Gradient.h"
#include "math/Histogram.h"

namespace kelm::core {
namespace {

constexpr float kNotMeasured = -1;

using Kernel3x3 = std::array<int32_t, 9>;
// The product of (1, -2, 1) down and across. Its rows and its columns each sum to 0, so a straight
// horizontal or vertical edge cancels out, as does an even ramp.
constexpr Kernel3x3 kNoiseKernel{1, -2, 1, -2, 4, -2, 1, -2, 1};

constexpr int kBlockSide = 5;
constexpr int kBlockPixels = kBlockSide * kBlockSide;

bool fitsKernel(MatrixView<uint8_t> plane) {
    return plane.rows() >= 3 && plane.cols() >= 3;
}

/// The magnitude of each response to a kernel that sums to 0, up to about 128.
Matrix<uint8_t> responseMagnitudes(MatrixView<uint8_t> plane, MatrixView<int32_t> kernel, int divisor) {
    // Keeps the sign within unsigned bytes: a response of -20 is stored as 108, which the loop
    // turns into 20.
    constexpr int kOffset = 128;
    Matrix<uint8_t> responses(plane.rows(), plane.cols());
    convolveIntU8(plane, responses.elements(), kernel, kOffset, divisor);
    for (uint8_t& response : responses.elements()) response = static_cast<uint8_t>(std::abs(response - kOffset));
    return responses;
}

uint64_t sumOf(std::span<const uint8_t> values) {
    return std::accumulate(values.begin(), values.end(), uint64_t{0});
}

ImagePtr greyOfLimitedWidth(const Image& image) {
    constexpr int kLargestWidth = 500;
    if (image.bytes().empty()) return {};
    const int width = std::min(image.width(), kLargestWidth);
    const auto height = static_cast<int>(int64_t{image.height()} * width / image.width());

    if (image.format() == PIXEL_RGBA8888 || image.format() == PIXEL_RGB565) {
        return image.convertResized(PIXEL_GRAY8, width, height);
    }
    const ImagePtr grey = image.convertTo(PIXEL_GRAY8);
    return grey && width < image.width() ? grey->getResized(width, height, ResizeMode::Stretch) : grey;
}

/// For each pixel, how much it differs from its neighbours along eight straight or bent lines through it.
Matrix<uint32_t> roughnessOf(MatrixView<uint8_t> plane) {
    constexpr Point2D kLeft(-1, 0), kRight(1, 0), kUp(0, -1), kDown(0, 1);
    constexpr Point2D kArms[][2] = {{kLeft, kRight},
                                    {kUp, kDown},
                                    {kUp + kLeft, kDown + kRight},
                                    {kUp + kRight, kDown + kLeft},
                                    {kUp, kLeft},
                                    {kUp, kRight},
                                    {kDown, kLeft},
                                    {kDown, kRight}};
    constexpr int kDivisor = 8;

    Matrix<uint32_t> roughness(plane.rows(), plane.cols());
    for (const auto& arms : kArms) {
        // The arms carry -1 and the centre 4, so flat areas give 0. For left and right the middle
        // row is -1, -1, 4, -1, -1. The bent pairs stay low at a corner that the straight lines
        // would cross.
        Matrix<int32_t> kernel(5, 5);
        kernel(2, 2) = 4;
        for (const Point2D arm : arms) kernel(2 + arm.y, 2 + arm.x) = kernel(2 + 2 * arm.y, 2 + 2 * arm.x) = -1;

        const Matrix<uint8_t> responses = responseMagnitudes(plane, kernel, kDivisor);
        for (size_t i = 0; i < roughness.count(); ++i) roughness.elements()[i] += responses.elements()[i];
    }
    return roughness;
}

struct Block {
    uint32_t roughness = 0;
    float variance = 0;
};

Block measureBlock(MatrixView<uint8_t> pixels, MatrixView<uint32_t> roughness) {
    // Clipping hides noise, so such pixels count as rougher than any other: as rough as a block's sum can hold.
    constexpr int kDarkest = 30;
    constexpr int kBrightest = 225;
    // 25 × 171798690 is 4294967250, just below 2³², so even a wholly clipped block does not wrap
    // round and sort as smooth.
    constexpr uint32_t kClippedRoughness = 171798690;

    Block block;
    int sum = 0;
    int sumOfSquares = 0;
    for (int y = 0; y < kBlockSide; ++y) {
        for (int x = 0; x < kBlockSide; ++x) {
            const int level = pixels(y, x);
            block.roughness += level < kDarkest || level > kBrightest ? kClippedRoughness : roughness(y, x);
            sum += level;
            sumOfSquares += level * level;
        }
    }
    // The variance as (n Σx² - (Σx)²) / n², in integers until the division. 24 pixels of 100 and
    // one of 105 give (25 × 251025 - 2505²) / 625 = 600 / 625 = 0.96.
    block.variance = static_cast<float>(kBlockPixels * sumOfSquares - sum * sum) / (kBlockPixels * kBlockPixels);
    return block;
}

std::vector<Block> blocksFromSmoothest(MatrixView<uint8_t> plane) {
    const Matrix<uint32_t> roughness = roughnessOf(plane);
    std::vector<Block> blocks;
    for (int y = 0; y + kBlockSide <= plane.rows(); y += kBlockSide) {
        for (int x = 0; x + kBlockSide <= plane.cols(); x += kBlockSide) {
            blocks.push_back(measureBlock(plane.window(y, x, kBlockSide, kBlockSide),
                                          roughness.window(y, x, kBlockSide, kBlockSide)));
        }
    }
    // Stable, so that equally rough blocks stay in reading order.
    std::stable_sort(blocks.begin(), blocks.end(), [](Block a, Block b) { return a.roughness < b.roughness; });
    return blocks;
}

}  // namespace

float edgeFreeNoise(const Image& image) {
    constexpr float kEdgeFreeShare = 0.9f;
    constexpr int kWeakestEdge = 9;
    constexpr int kSureEdge = 30;
    const MatrixView<uint8_t> plane = image.luminance();
    Matrix<uint8_t> edges(plane.rows(), plane.cols());
    if (!sobelMagnitudeU8(plane, edges)) return kNotMeasured;

    ByteHistogram histogram;
    histogram.fillFromImage(edges);
    // A quantile of 4 is raised to 9 and one of 50 lowered to 30. The lower limit keeps the
    // threshold above 0, without which the strict comparison below would admit no pixel.
    const int threshold = std::clamp(histogram.quantile(kEdgeFreeShare), kWeakestEdge, kSureEdge);

    const Matrix<uint8_t> responses = responseMagnitudes(plane, {kNoiseKernel.data(), 3, 3}, 2);
    uint64_t sum = 0;
    for (size_t i = 0; i < plane.count(); ++i) {
        if (edges.elements()[i] < threshold) sum += responses.elements()[i];
    }
    // The border has no gradient, so some pixels are always below the threshold.
    return static_cast<float>(sum) / static_cast<float>(histogram.cumulative()[threshold]);
}

float laplacianNoiseSigma(const Image& image) {
    constexpr int kDivisor = 16;
    constexpr float kSqrtPi = 1.7724539f;
    const ImagePtr grey = image.convertTo(PIXEL_GRAY8);
    if (!grey || !fitsKernel(grey->luminance())) return kNotMeasured;

    const Matrix<uint8_t> responses = responseMagnitudes(grey->luminance(), {kNoiseKernel.data(), 3, 3}, kDivisor);
    // Undoes the scale of the division but not its rounding, so weak responses stay lost. A mean
    // stored response of 1 gives 16 × 1.772 / 24, about 1.18.
    const auto sum = static_cast<float>(kDivisor * sumOf(responses.elements()));
    return sum * kSqrtPi / (24 * static_cast<float>(responses.count()));
}

float boxResidual(const Image& image) {
    constexpr Kernel3x3 kBox{1, 1, 1, 1, 1, 1, 1, 1, 1};
    const ImagePtr grey = image.convertTo(PIXEL_GRAY8);
    if (!grey || !fitsKernel(grey->luminance())) return kNotMeasured;

    const std::span<const uint8_t> pixels = grey->pixelRange();
    std::vector<uint8_t> means(pixels.size());
    convolveIntU8(grey->luminance(), means, {kBox.data(), 3, 3}, 0, kBox.size());

    uint64_t sumOfSquares = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // A single pixel 9 levels above flat surroundings raises the nine means around it by 1. It
        // contributes 8² = 64 and its eight neighbours 1 each, so 72 together.
        const int difference = means[i] - pixels[i];
        sumOfSquares += static_cast<uint32_t>(difference * difference);
    }
    return std::sqrt(static_cast<float>(sumOfSquares) / static_cast<float>(pixels.size()));
}

float blockTextureNoise(const Image& image, float share) {
    constexpr float kSimilarVariance = 3;
    // Put as a negation so that a NaN share is refused too.
    if (!(share >= 0 && share <= 1)) return kNotMeasured;
    const ImagePtr grey = greyOfLimitedWidth(image);
    if (!grey) return kNotMeasured;
    const std::vector<Block> blocks = blocksFromSmoothest(grey->luminance());
    if (blocks.size() < 2) return kNotMeasured;

    const size_t kept = std::min(static_cast<size_t>(static_cast<float>(blocks.size()) * share), blocks.size());
    float sum = 0;
    int count = 0;
    for (const Block& block : std::span(blocks).first(kept)) {
        // The second smoothest block is the reference, which is why at least two are needed. If
        // the share keeps no block, the count stays 0 and the result is -1.
        if (std::fabs(block.variance - blocks[1].variance) > kSimilarVariance) continue;
        sum += block.variance;
        ++count;
    }
    return count == 0 ? kNotMeasured : sum / static_cast<float>(count);
}

ImagePtr meanSubtracted(const Image& image) {
    const std::span<const uint8_t> pixels = image.pixelRange();
    if (pixels.empty()) return {};
    ImagePtr result = Image::create(pixels.data(), image.width(), image.height(), PIXEL_GRAY8);
    if (!result) return {};

    const auto mean = static_cast<uint8_t>(sumOf(pixels) / pixels.size());
    // Levels below the mean wrap round: with a mean of 100, a pixel of 90 becomes 246 and one of
    // 110 becomes 10.
    for (uint8_t& pixel : result->pixelRange()) pixel = static_cast<uint8_t>(pixel - mean);
    return result;
}

}  // namespace kelm::core
