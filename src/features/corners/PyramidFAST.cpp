#include "features/corners/PyramidFAST.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/Saturate.h"

namespace kelm {
namespace {

constexpr int kMaxTopLevel = 9;
constexpr int kMinTopLevelArea = 13 * 13;
constexpr uint8_t kInitialThreshold = 10;

/// What a corner must score on a level below the top to be followed further.
constexpr int kMinRefinedScore = 5;

/// The pixels under one of the level above. The first of equals wins.
constexpr std::array<Point2D, 4> kFinerPixels = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

Point2D onLevel(Point2D point, int level) {
    return {point.x >> level, point.y >> level};
}

Rect onLevel(const Rect& rect, int level) {
    return {onLevel(rect.topLeft(), level), onLevel(rect.bottomRight(), level)};
}

}  // namespace

PyramidFAST::PyramidFAST(const PyramidFASTParameters& parameters)
    : FASTDetector({.pattern = parameters.cornerSize,
                    .countTolerance = parameters.featuresDelta,
                    .gridCellSize = parameters.useGrid,
                    .nonmaxType = parameters.nonmaxType,
                    .calcAngle = parameters.calcAngle,
                    .initialThreshold = kInitialThreshold}),
      topLevelArea_(saturateCast<int>(int64_t{parameters.topLevelWidth} * parameters.topLevelWidth)),
      layers_(topLevelArea_ < kMinTopLevelArea && parameters.layers < 1 ? 1
                                                                        : std::min(parameters.layers, kMaxTopLevel)) {}

std::string PyramidFAST::describe() const {
    if (topLevelArea_ < 1) return FASTDetector::describe() + "max layer " + std::to_string(layers_);
    const auto width = static_cast<int>(std::sqrt(topLevelArea_));
    return FASTDetector::describe() + ", pyramid top layer width " + std::to_string(width);
}

int PyramidFAST::detectOnImage(const Image& image, std::vector<FeaturePoint>& features, int wanted) {
    const Rect area = setupWindow(image).rect;
    const std::vector<ImagePtr> levels = usableLevels(image, area);
    if (levels.empty()) return 0;

    const int top = static_cast<int>(levels.size()) - 1;
    const DetectionWindow window{levels[top]->luminance(), onLevel(area, top)};
    std::optional<std::vector<CornerCandidate>> candidates = findCandidates(window, wanted);
    if (!candidates) return 0;

    for (CornerCandidate& candidate : *candidates) {
        candidate = {candidate.position() + window.rect.topLeft(), candidate.score, candidate.polarity};
    }
    for (int level = top - 1; level >= 0; --level) {
        refine(*candidates, levels[level]->luminance(), level == top - 1 ? scoreThreshold() : kMinRefinedScore);
    }

    features.reserve(features.size() + candidates->size());
    for (const CornerCandidate& candidate : *candidates) {
        FeaturePoint& feature = features.emplace_back(candidate.position(), 0);
        feature.strength = candidate.score;
        feature.kind = candidate.polarity;
        feature.orientation = orientationAt(window.image, onLevel(candidate.position(), top));
    }
    return static_cast<int>(features.size());
}

std::vector<ImagePtr> PyramidFAST::usableLevels(const Image& image, const Rect& area) const {
    const int top = layers_ >= 1 ? layers_ : std::clamp(image.pyramidLevelCountForArea(topLevelArea_), 1, kMaxTopLevel);
    std::vector<ImagePtr> levels;
    for (int level = 0; level <= top; ++level) {
        const Rect window = onLevel(area, level);
        if (window.width() < kFastDiameter || window.height() < kFastDiameter) break;

        ImagePtr pixels = image.getPyramidLevel(level);
        if (!pixels) break;
        levels.push_back(std::move(pixels));
    }
    return levels;
}

void PyramidFAST::refine(std::vector<CornerCandidate>& candidates, MatrixView<uint8_t> level, int minScore) const {
    std::erase_if(candidates, [=](const CornerCandidate& candidate) { return candidate.score < minScore; });

    const CircleOffsets32 offsets = fastCircleOffsets32(level.rowStride());
    for (CornerCandidate& candidate : candidates) {
        const Point2D first(2 * candidate.x, 2 * candidate.y);
        candidate = {first, 0, candidate.polarity};
        for (const Point2D step : kFinerPixels) {
            const Point2D point = first + step;
            const uint8_t score = kernel().score(&level.unchecked(point.y, point.x), offsets);
            if (score > candidate.score) candidate = {point, score, candidate.polarity};
        }
    }
}

}  // namespace kelm
