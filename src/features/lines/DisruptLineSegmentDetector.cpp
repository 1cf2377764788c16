/*
 * Detects line pieces, merges them, and appends the strongest results to the frame's features,
 * leaving those already there. The cut is taken after merging, so `wanted` counts joined lines,
 * not pieces.
 */
#include "features/lines/DisruptLineSegmentDetector.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/Saturate.h"
#include "features/lines/CountCut.h"
#include "features/lines/SegmentMerging.h"

namespace kelm {
namespace {

constexpr int kMinLength = 8;
constexpr int kCountTolerance = 100;

/// Merging leaves fewer lines than pieces, so more are asked for, as far as the image has room.
int wantedPieces(Size size, int wantedLines) {
    constexpr int64_t kPiecesPerLine = 2;
    constexpr int64_t kPixelsPerPiece = 20;
    // A 40 x 30 image has room for 60 pieces, however many lines are wanted.
    const int64_t area = int64_t{size.width} * size.height;
    return saturateCast<int>(std::min(kPiecesPerLine * wantedLines, area / kPixelsPerPiece));
}

}  // namespace

DisruptLineSegmentDetector::DisruptLineSegmentDetector(float mergeGap)
    : LineDetector(kMinLength, kCountTolerance, kDefaultAnchorThreshold, kDefaultLevelSize), mergeGap_(mergeGap) {}

void DisruptLineSegmentDetector::detect(Frame& frame, int wanted) {
    if (!frame.image()) return;
    const Image& image = *frame.image();

    std::vector<FeaturePoint> pieces;
    detectLevel(image, pieces, wantedPieces(image.size(), wanted), 0);

    const std::vector<FeaturePoint> lines = mergeSegments(pieces, image.width(), mergeGap_);
    const int threshold = strengthThreshold(lines, wanted);
    for (const FeaturePoint& line : lines) {
        // A line exactly at the threshold is dropped, so strengths 50, 40, 30 and 20 with 3 wanted
        // yield only two lines.
        if (line.strength > threshold) frame.features().push_back(line);
    }
}

int DisruptLineSegmentDetector::strengthThreshold(std::span<const FeaturePoint> features, int wanted) {
    constexpr int kBins = 100;
    if (wanted >= std::ssize(features)) return 0;
    const int cut = countCut<kBins>(features, wanted, 0, [](const FeaturePoint& line) { return line.strength; });
    // Strengths from 99 up share the top bin, so `wanted` is no hard limit: 150, 120 and 110 with
    // 2 wanted give 99, and all three pass.
    return std::min(cut, kBins - 1);
}

}  // namespace kelm
