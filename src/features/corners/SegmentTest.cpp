#include "features/corners/SegmentTest.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "core/Simd.h"

// No thresholds are tried here. An arc's contrast is by how much its least different point differs from the centre, and
// a pixel's contrast is that of its best arc: the pixel is a corner at every threshold below it. Minima and maxima
// alone thus give the test and the score together, without a branch, and so for 16 pixels at once.

namespace kelm {
namespace {

using simd::U8x16;

constexpr int kLanes = sizeof(U8x16);

/// The circle around one pixel, or those around 16 pixels of a row, as `Pixels` is `uint8_t` or `U8x16`.
/// Dark arcs are looked for as the bright arcs of the negative image.
template <typename Pixels, FeatureKind Polarity>
class Circle {
public:
    Circle(const uint8_t* centre, const CircleOffsets32& offsets) : centre_(centre), offsets_(offsets) {}

    /// An upper bound of `contrast` from four points: every arc holds one of each two that lie opposite.
    [[nodiscard]] Pixels compassContrast() const {
        return overCentre(simd::min(simd::max(point(0), point(8)), simd::max(point(4), point(12))));
    }

    [[nodiscard]] Pixels contrast(int arcLength) const {
        // The arcs from the points 2k and 2k + 1 differ only in their ends. The 8 or more points that they share are
        // put together from runs of 2 and of 4 points, which other arcs share too.
        constexpr int kPairs = kFastCirclePoints / 2;
        std::array<Pixels, kPairs> leastOf2;
        std::array<Pixels, kPairs> leastOf4;
        for (int k = 0; k < kPairs; ++k) leastOf2[k] = simd::min(point(2 * k + 1), point(2 * k + 2));
        for (int k = 0; k < kPairs; ++k) leastOf4[k] = simd::min(leastOf2[k], leastOf2[(k + 1) % kPairs]);

        Pixels best{};
        for (int k = 0; k < kPairs; ++k) {
            Pixels shared = simd::min(leastOf4[k], leastOf4[(k + 2) % kPairs]);
            for (int i = 9; i < arcLength; ++i) shared = simd::min(shared, point(2 * k + i));
            const Pixels betterEnd = simd::max(point(2 * k), point(2 * k + arcLength));
            best = simd::max(best, simd::min(shared, betterEnd));
        }
        return overCentre(best);
    }

private:
    [[nodiscard]] Pixels read(int offset) const {
        const auto pixels = simd::load<Pixels>(centre_ + offset);
        return Polarity == FeatureKind::BrightPoint ? pixels : static_cast<Pixels>(~pixels);
    }
    [[nodiscard]] Pixels point(int index) const { return read(offsets_[index]); }
    [[nodiscard]] Pixels overCentre(Pixels level) const {
        return static_cast<Pixels>(simd::max(level, read(0)) - read(0));
    }

    const uint8_t* centre_;
    const CircleOffsets32& offsets_;
};

template <typename Pixels>
using BrightCircle = Circle<Pixels, FeatureKind::BrightPoint>;
template <typename Pixels>
using DarkCircle = Circle<Pixels, FeatureKind::DarkPoint>;

/// Lists the corners of a window with their scores.
class CornerScan {
public:
    CornerScan(MatrixView<uint8_t> window, int arcLength, uint8_t threshold)
        : window_(window),
          offsets_(fastCircleOffsets32(window.rowStride())),
          arcLength_(arcLength),
          threshold_(threshold) {}

    [[nodiscard]] std::vector<CornerCandidate> run() && {
        for (int y = kFastRadius; y < window_.rows() - kFastRadius; ++y) scanRow(y);
        return std::move(corners_);
    }

private:
    void scanRow(int y) {
        const int end = window_.cols() - kFastRadius;
        const int lastBlock = end - kLanes;
        if (lastBlock < kFastRadius) {
            for (int x = kFastRadius; x < end; ++x) scanPixel(x, y);
            return;
        }
        // The last block of a row overlaps the one before it.
        for (int x = kFastRadius; x < end; x += kLanes)
            scanBlock(std::min(x, lastBlock), y, std::max(x - lastBlock, 0));
    }

    void scanPixel(int x, int y) {
        const uint8_t* pixel = window_.row(y) + x;
        const uint8_t bright = BrightCircle<uint8_t>(pixel, offsets_).contrast(arcLength_);
        const uint8_t dark = DarkCircle<uint8_t>(pixel, offsets_).contrast(arcLength_);
        if (std::max(bright, dark) > threshold_) addCorner({x, y}, bright, dark);
    }

    void scanBlock(int x, int y, int firstLane) {
        const uint8_t* pixels = window_.row(y) + x;
        const U8x16 bright = contrastIfPromising(BrightCircle<U8x16>(pixels, offsets_));
        const U8x16 dark = contrastIfPromising(DarkCircle<U8x16>(pixels, offsets_));
        for (uint32_t lanes = lanesOverThreshold(simd::max(bright, dark)) & (~0u << firstLane); lanes != 0;
             lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            addCorner({x + lane, y}, bright[lane], dark[lane]);
        }
    }

    template <FeatureKind Polarity>
    [[nodiscard]] U8x16 contrastIfPromising(const Circle<U8x16, Polarity>& circle) const {
        return lanesOverThreshold(circle.compassContrast()) != 0 ? circle.contrast(arcLength_) : U8x16{};
    }

    [[nodiscard]] uint32_t lanesOverThreshold(U8x16 contrast) const { return simd::laneBits(contrast > threshold_); }

    void addCorner(Point2D position, uint8_t bright, uint8_t dark) {
        corners_.emplace_back(position, std::max(bright, dark) - 1,
                              bright > dark ? FeatureKind::BrightPoint : FeatureKind::DarkPoint);
    }

    MatrixView<uint8_t> window_;
    CircleOffsets32 offsets_;
    int arcLength_;
    uint8_t threshold_;
    std::vector<CornerCandidate> corners_;
};

}  // namespace

std::vector<CornerCandidate> fastCornerDetect(MatrixView<uint8_t> window, int arcLength, uint8_t threshold) {
    std::vector<CornerCandidate> corners = CornerScan(window, arcLength, threshold).run();
    for (CornerCandidate& corner : corners) corner.score = 0;
    return corners;
}

uint8_t fastCornerScore(const uint8_t* pixel, const CircleOffsets32& offsets, int arcLength, uint8_t threshold) {
    const int contrast = std::max(BrightCircle<uint8_t>(pixel, offsets).contrast(arcLength),
                                  DarkCircle<uint8_t>(pixel, offsets).contrast(arcLength));
    return static_cast<uint8_t>(std::max<int>(contrast - 1, threshold));
}

std::vector<CornerCandidate> fastDetectAndScore(MatrixView<uint8_t> window, int arcLength, uint8_t threshold,
                                                NonmaxType nonmaxType) {
    std::vector<CornerCandidate> corners = CornerScan(window, arcLength, threshold).run();
    suppressNonmaxima(corners, nonmaxType);
    return corners;
}

}  // namespace kelm
