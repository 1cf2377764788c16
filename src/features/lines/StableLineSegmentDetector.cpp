/*
 * Finds long lines on a small image and measures them again on the full-size one. Candidates are
 * taken by falling point count until enough have been confirmed. For each, `refineSegment` looks
 * for a matching edge in a small window at both ends of its middle half, and the two points found
 * define the final line. The coarse segment still supplies the extent and the point count, so
 * refinement corrects only position and direction.
 */
#include "features/lines/StableLineSegmentDetector.h"

#include <algorithm>
#include <cmath>

#include "math/geometry/Angles.h"

namespace kelm {
namespace {

constexpr int kSearchLevel = 3;

constexpr EdgeLineExtractor::Parameters kSearch = {
    .scanInterval = 8,
    .gradientThreshold = 9,
    .anchorThreshold = 4,
    .straightness = {.minLength = 18, .fitTolerance = 0.1f, .distanceTolerance = 1.25f},
};

// Finer and more sensitive than the search, with a minimum length that fits into a window of 28
// pixels.
constexpr EdgeLineExtractor::Parameters kRefinement = {
    .scanInterval = 4,
    .gradientThreshold = 3,
    .anchorThreshold = 2,
    .straightness = {.minLength = 7, .fitTolerance = 0.25f, .distanceTolerance = 1.5f},
};

/// The pixels up to 14 away from `centre`, moved inside the image, less the last row and column.
Rect window29(const Vector2D& centre, Size imageSize) {
    constexpr int kRadius = 14;
    const auto first = [](int middle, int side) {
        // For a side of 640, a middle of 5 starts the window at 0, one of 100 at 86, and one of
        // 635 at 625 - 14 = 611, which ends it at 639.
        return middle < kRadius ? 0 : std::min(middle, side - 1 - kRadius) - kRadius;
    };
    const Point2D pixel = Point2D::rounded(centre);
    return {Point2D(first(pixel.x, imageSize.width), first(pixel.y, imageSize.height)), Size(2 * kRadius, 2 * kRadius)};
}

/// Opposite senses differ by half a turn. The tolerance is in radians.
bool sameDirection(const EdgeSegment& a, const EdgeSegment& b, float tolerance) {
    const float difference = std::abs(a.direction().angle() - b.direction().angle());
    // Angles of 3.12 and -3.12 differ by 6.24, yet only by 0.043 across the jump at half a turn.
    return difference < tolerance || std::abs(difference - 2 * kPi) < tolerance;
}

Vector2D translated(const Vector2D& point, Point2D offset) {
    return point + offset.toVector2D();
}

std::vector<EdgeSegment> longestFirst(std::span<const EdgeSegment> segments) {
    std::vector<EdgeSegment> sorted(segments.begin(), segments.end());
    // The stable sort leaves segments with equal counts in the order of their chains, so the
    // result is reproducible.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EdgeSegment& a, const EdgeSegment& b) { return a.pointCount > b.pointCount; });
    return sorted;
}

}  // namespace

void StableLineSegmentDetector::detect(Frame& frame, int wanted) {
    if (frame.image()) detectSegments(*frame.image(), frame.features(), wanted);
}

void StableLineSegmentDetector::detectSegments(const Image& image, std::vector<FeaturePoint>& features, int wanted) {
    const ImagePtr reduced = image.getPyramidLevel(kSearchLevel);
    // Without a reduced image or its gradient, `features` stays as it was.
    if (!reduced || !mainExtractor_.run(*reduced, kSearch)) return;

    int added = 0;
    for (const EdgeSegment& candidate : longestFirst(mainExtractor_.segments())) {
        // Only confirmed lines count, so a dropped candidate makes room for the next longest.
        if (added >= wanted) break;

        const EdgeSegment coarse = candidate.scaled(1 << kSearchLevel);
        // Only the middle half is measured again, from a quarter to three quarters of the way.
        const auto line = refineSegment(image, coarse.withEnds(coarse.pointAt(0.25f), coarse.pointAt(0.75f)));
        if (!line) continue;

        // The refined points span just that middle half. Projecting the coarse ends onto the line
        // through them restores the full length.
        const Vector2D start = projectOntoLine(*line, coarse.start());
        const Vector2D end = projectOntoLine(*line, coarse.end());
        // The coordinates are already those of the full-size image, hence level code 0.
        features.push_back(lineFeature(coarse.withEnds(start, end), 0));
        ++added;
    }
}

std::optional<EdgeSegment> StableLineSegmentDetector::refineSegment(const Image& image, const EdgeSegment& segment) {
    constexpr float kAngleTolerance = 0.065f;
    const std::optional<Vector2D> start = refineEnd(image, segment, End::Start);
    if (!start) return std::nullopt;
    const std::optional<Vector2D> end = refineEnd(image, segment, End::Finish);
    // Two equal points have no direction to check, and `projectOntoLine` would divide by zero.
    if (!end || *end == *start) return std::nullopt;

    const EdgeSegment refined = segment.withEnds(*start, *end);
    // Each window has only shown that a nearby piece runs the right way. This stricter check,
    // about 3.7 degrees against 7.4, rejects two ends that were found on different parallel edges.
    if (!sameDirection(segment, refined, kAngleTolerance)) return std::nullopt;
    return refined;
}

/// The same end of the first edge that runs like the segment in the window around that end.
std::optional<Vector2D> StableLineSegmentDetector::refineEnd(const Image& image, const EdgeSegment& segment, End end) {
    constexpr float kAngleTolerance = 0.13f;
    const auto endOf = [end](const EdgeSegment& s) { return end == End::Start ? s.start() : s.end(); };

    const Rect window = window29(endOf(segment), image.size());
    const ImagePtr crop = image.getCropped(window);
    if (!crop || !refineExtractor_.run(*crop, kRefinement)) return std::nullopt;

    for (const EdgeSegment& piece : refineExtractor_.segments()) {
        // The extractor orients its segments by brightness, so an edge of opposite contrast, such
        // as the other side of a thin stripe, is half a turn off and passed over. The piece is in
        // window coordinates until the corner of the window is added.
        if (sameDirection(segment, piece, kAngleTolerance)) return translated(endOf(piece), window.topLeft());
    }
    return std::nullopt;
}

}  // namespace kelm
