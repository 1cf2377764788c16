/*
 * Turns the segments that the extractor finds on one reduced image into line features in full-size
 * coordinates. `detect` picks the pyramid level, and `detectLevel` extracts, sets a cut on the
 * point count and appends what passes it. The extraction parameters persist between calls:
 * `adaptThreshold` changes them by one step at a time, which takes effect at the next detection.
 */
#include "features/lines/LineDetector.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "features/lines/CountCut.h"

namespace kelm {
namespace {

float scaleOfLevelCode(int levelCode) {
    // An odd code adds half an octave to the whole ones: code 3 gives 1.414 * 2 = 2.83.
    return std::ldexp(levelCode % 2 == 0 ? 1.0f : std::numbers::sqrt2_v<float>, levelCode / 2);
}

}  // namespace

LineDetector::LineDetector(int minLength, int countTolerance, int anchorThreshold, int levelSize)
    : parameters_{.scanInterval = 8,
                  .gradientThreshold = 9,
                  .anchorThreshold = anchorThreshold,
                  .straightness = {.minLength = minLength, .fitTolerance = 0.25f, .distanceTolerance = 1.5f}},
      countTolerance_(countTolerance),
      levelSize_(levelSize) {}

void LineDetector::detect(Frame& frame, int wanted) {
    if (!frame.image()) return;

    const int level = frame.image()->pyramidLevelCount(levelSize_, levelSize_);
    if (const ImagePtr image = frame.image()->getPyramidLevel(level)) {
        detectLevel(*image, frame.features(), wanted, 2 * level);
    }
}

int LineDetector::detectLevel(const Image& image, std::vector<FeaturePoint>& features, int wanted, int levelCode) {
    if (!extractor_.run(image, parameters_)) return 0;

    const std::span<const EdgeSegment> segments = extractor_.segments();
    const int lengthCut = limitSegments(segments, wanted);
    const float scale = scaleOfLevelCode(levelCode);
    for (const EdgeSegment& segment : segments) {
        // The cut compares points counted on the reduced image, while the length in the feature is
        // that of the enlarged segment.
        if (segment.pointCount > lengthCut) features.push_back(lineFeature(segment.scaled(scale), levelCode));
    }
    return static_cast<int>(segments.size());
}

int LineDetector::limitSegments(std::span<const EdgeSegment> segments, int wanted) const {
    constexpr int kBins = 32;
    constexpr int kLowestCut = 8;
    // The cut itself is excluded, so with a minimum of 18 it must be 17 for a segment of 18 points
    // to pass.
    if (wanted >= std::ssize(segments)) return minLength() - 1;
    return countCut<kBins>(segments, wanted, kLowestCut, [](const EdgeSegment& segment) { return segment.pointCount; });
}

void LineDetector::adaptThreshold(int count, int target) {
    constexpr int kDefaultTarget = 1000;
    constexpr int kIntervalStep = 8;
    constexpr int kWidestInterval = 32;
    constexpr int kLengthStep = 2;
    constexpr int kShortestLength = 12;

    // The anchor grid gives way first; the length changes only at the ends of its range.
    int& interval = parameters_.scanInterval;
    int& length = parameters_.straightness.minLength;
    // The wider type keeps the difference of two extreme ints from overflowing.
    const int64_t excess = int64_t{count} - (target == 0 ? kDefaultTarget : target);
    if (excess > countTolerance_) {
        // Too many segments widen the grid from 8 over 16 and 24 to 32, and only then does the
        // minimum length grow by 2 a call.
        if (interval < kWidestInterval) {
            interval += kIntervalStep;
        } else {
            length += kLengthStep;
        }
    } else if (-excess > countTolerance_) {
        // The test for 16 keeps the interval from falling below 8: at 16 it still drops to 8, and
        // from there on the length shrinks instead.
        if (interval >= 2 * kIntervalStep) {
            interval -= kIntervalStep;
        } else if (length > kShortestLength) {
            length -= kLengthStep;
        }
    }
}

}  // namespace kelm
